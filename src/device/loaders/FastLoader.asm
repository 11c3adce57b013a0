; The fast loader: 6805 code for the unit's RAM, sent by Boot instead of the
; standard loader when the fast loader is chosen. The same count byte, the
; same placement from $0051 to $00D0, the same ROM routines, the same EEPROM
; register sequence and delays for every cell, and calls nested two deep at
; most (rcv -> the ROM's receive routine; prog -> access or delay).
;
; It sends the ready byte $0A once, then serves:
;   "R" ($52)  the 256 EEPROM bytes $0400-$04FF, back to back: the standard
;              loader's "R", byte for byte on the line;
;   a frame    one cell written, and its read-back sent.
; Any other byte is ignored. It has no "W": no single byte makes it program.
;
; A frame is the marker $80 and four pairs, for the nibbles of the offset and
; of the value, high nibble first:
;   d = %1nnnn0kk   the nibble n of pair k (0-3)
;   c = d ^ $7C     its check: the nibble inverted, bit 2 set
; All nine bytes have their high bit set, so none of them means anything to
; the standard loader, which acts on $52 and $57 alone. The four checks are
; sixteen bits over the offset and the value; a byte lost, changed or put in
; anywhere in a frame breaks a check or a pair's tag, and so does any byte
; with its high bit clear: the $00 the PC sends to bring the loader back in
; step can never complete a frame.
;
; A frame that holds is answered by the cell's read-back and then its offset
; (two bytes) once the cell is written. A pair that does not hold is answered
; by $0A at once and nothing is touched; the rest of that frame then falls on
; the command loop, which ignores it. A frame whose first check is broken on
; purpose is how the PC asks which loader runs: the standard loader answers
; nothing.

        .area   LOADER (ABS)
        .org    0x0051

receive = 0x3F00                ; ROM: one byte into rxcell, X = 0
send    = 0x3F02                ; ROM: send A
rxcell  = 0x0050
eeprom  = 0x001C                ; EEPROM control: bit 0 program voltage,
                                ; bit 1 latch, bit 2 erase

start:  lda     #0x0A           ; the ready byte, and the refusal
answer: jsr     send
        clr     *cell           ; "R" starts at cell 0
cmd:    bsr     rcv             ; the next command
        cmp     #0x52           ; "R"
        beq     read
        cmp     #0x80           ; a frame
        bne     cmd             ; anything else is ignored
        sta     *tag            ; %10000000 + k: the tag pair k must carry
pair:   bsr     rcv             ; d
        sta     *last
        bsr     rcv             ; c
        eor     #0x7C
        cmp     *last
        bne     start           ; the check does not hold: refused
        eor     *tag
        bit     #0x87           ; high bit set, bit 2 clear, k as expected
        bne     start           ; no: refused
        lsla                    ; the nibble, to the top of A
        ldx     #4
shift:  lsla                    ; into cell:value, four bits
        rol     *value
        rol     *cell
        decx
        bne     shift
        inc     *tag
        brclr   #2,*tag,pair    ; four pairs
        lda     *value          ; offset and value hold: write the cell
        bsr     prog            ; A = its read-back
        jsr     send
        lda     *cell           ; then the offset
        bra     answer

read:   bsr     access          ; A = the cell
        jsr     send
        inc     *cell
        bne     read            ; until the counter wraps to 0
        bra     cmd

rcv:    ldx     #0x00           ; one byte from the PC, in A
        jsr     receive
        lda     *rxcell
        rts

delay:  inc     *inner          ; 65,536 passes, as the standard loader's
        bne     delay
        inc     *outer
        bne     delay
        rts

prog:   inc     *access         ; LDA $04xx becomes STA $04xx
        bset    #1,*eeprom      ; erase pass: latch, erase,
        bset    #2,*eeprom
        bsr     access          ;   the byte to the cell,
        bset    #0,*eeprom      ;   program voltage,
        bsr     delay
        clr     *eeprom         ;   all off
        bset    #1,*eeprom      ; programming pass: latch,
        bsr     access          ;   the byte to the cell,
        bset    #0,*eeprom      ;   program voltage,
        bsr     delay
        clr     *eeprom         ;   all off
        dec     *access         ; STA becomes LDA again, and falls into
access: .db     0xC6, 0x04      ; the read-back: LDA $0400 + cell
cell:   .db     0x00            ; the cell counter of "R", a frame's offset
        rts
inner:  .db     0x00            ; the delay's counters, 0 between delays
outer:  .db     0x00
tag:    .db     0x00            ; a frame's pair tag
last:   .db     0x00            ; a pair's d
value:  .db     0x00            ; a frame's value
        .db     0x00            ; not used
