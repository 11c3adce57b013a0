; The standard loader: 6805 code for the unit's RAM, sent by Boot through the
; resident ROM bootstrap (a count byte of $80, then these 128 bytes, which the
; bootstrap places from $0051 on and starts there).
;
; It sends the ready byte $0A once, then serves two commands until the unit
; is reset:
;   "R" ($52)  the 256 EEPROM bytes $0400-$04FF, back to back;
;   "W" ($57)  256 data bytes in lock-step: each is erased into and programmed
;              into the next cell, and the cell's read-back is sent before the
;              next data byte is taken.
; Any other byte is ignored.
;
; Only the ROM's two routines are used: $3F00 receives a byte into $0050
; (called with X = 0) and $3F02 sends A.
;
; Every cell is reached through one instruction at `access` that the code
; rewrites as it runs: LDA $0400 before each command, its low address byte
; counting the cells, turned into STA for the two stores of a write. The
; instructions that rewrite it address it as an extended address on purpose:
; this is the machine code the programmer has always sent, byte for byte.

        .area   LOADER (ABS)
        .org    0x0051

receive = 0x3F00                ; ROM: one byte into rxcell, X = 0
send    = 0x3F02                ; ROM: send A
rxcell  = 0x0050
eeprom  = 0x001C                ; EEPROM control: bit 0 program voltage,
                                ; bit 1 latch, bit 2 erase

start:  lda     #0x0A           ; the ready byte
        jsr     send
cmd:    ldx     #0x00           ; the next command
        jsr     receive
        lda     #0x52           ; "R"
        cmp     *rxcell
        beq     read
        lda     #0x57           ; "W"
        cmp     *rxcell
        beq     write
        bra     cmd             ; anything else is ignored

read:   lda     #0xC6           ; LDA $0400
        sta     access
        lda     #0x04
        sta     access+1
        lda     #0x00
        sta     access+2
read1:  bsr     access          ; A = the cell
        jsr     send
        inc     *access+2
        bne     read1           ; until the low address byte wraps to 0
        bra     cmd

write:  lda     #0xC6           ; LDA $0400
        sta     access
        lda     #0x04
        sta     access+1
        lda     #0x00
        sta     access+2
write1: ldx     #0x00           ; the data byte
        jsr     receive
        lda     *rxcell
        inc     *access         ; LDA becomes STA
        bsr     prog
        dec     *access         ; and LDA again: the read-back
        bsr     access
        jsr     send
        inc     *access+2
        bne     write1
        bra     cmd

prog:   bset    #1,*eeprom      ; erase pass: latch, erase,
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
        rts

delay:  inc     *inner          ; 65,536 passes over two counters that are
        bne     delay           ; 0 before and after every delay
        inc     *outer
        bne     delay
        rts

access: .db     0x00, 0x00, 0x00 ; written before each command
        rts
inner:  .db     0x00
outer:  .db     0x00
        .db     0x00            ; not used
