; The fast loader: 6805 code for the unit's RAM, sent by Boot through the
; resident ROM bootstrap instead of the standard loader when the Setup menu's
; "Fast loader" (torvenctl boot --fast) is chosen.
;
; Like the standard loader it runs from $0051 to $00D0 (a count byte of $80,
; then these 128 bytes), sends the ready byte $0A, and serves "R" and "W" with
; the same bytes on the line and the same EEPROM result: the same EEPROM
; control register sequence and the same two delays for every cell (a cell
; takes 12 bus cycles less: prog falls through into its read-back instead of
; calling it, 6 microseconds of the 0.53 s a cell takes at 2 MHz). On top
; it serves a one-cell write:
;
;   "C" ($43), offset, check, value
;
; With offset ^ check ^ value = $FF it erases and programs the cell $0400 +
; offset and answers the byte read back from it; otherwise it touches nothing
; and answers the refusal byte $15. "C" with a check that cannot hold is the
; way the PC asks which loader runs: this one answers $15, the standard
; loader ignores all four bytes and answers nothing.
;
; Only the ROM's two routines are used: $3F00 (receive into $0050, called with
; X = 0) and $3F02 (send A). Calls nest two deep at most, as in the standard
; loader: prog -> access or delay, and rcv -> the ROM's receive routine.
;
; The cell access is one instruction that the code rewrites as it runs:
; LDA $0400+cell, turned into STA $0400+cell for the two stores of prog. Its
; low address byte "cell" ($00CB) counts the cells of R and W and holds the
; offset of a one-cell write; every command leaves it at 0 again.
;
; addr  code      label    instruction      comment
0051  A6 0A     start:   lda  #$0A       ; the ready byte, sent by answer
0053  CD 3F 02  answer:  jsr  $3F02      ; send A
0056  3F CB              clr  cell       ; the cell counter back to 0 for R and W
0058  AD 44     cmd:     bsr  rcv        ; A = the next command byte
005A  A1 52              cmp  #$52       ; 'R'
005C  27 1A              beq  read
005E  A1 43              cmp  #$43       ; 'C': a one-cell write
0060  27 21              beq  onecell
0062  A1 57              cmp  #$57       ; 'W'
0064  26 F2              bne  cmd        ; anything else is ignored
0066  AE 00     write:   ldx  #$00       ; W, cell by cell as the standard loader:
0068  CD 3F 00           jsr  $3F00      ;   the data byte into $50
006B  B6 50              lda  $50
006D  AD 40              bsr  prog       ;   erase, program; A = read-back
006F  CD 3F 02           jsr  $3F02      ;   send the read-back
0072  3C CB              inc  cell
0074  26 F0              bne  write      ;   until the counter wraps to 0
0076  20 E0              bra  cmd
0078  AD 4F     read:    bsr  access     ; R: A = the cell
007A  CD 3F 02           jsr  $3F02      ;   send it
007D  3C CB              inc  cell
007F  26 F7              bne  read       ;   until the counter wraps to 0
0081  20 D5              bra  cmd
0083  AD 19     onecell: bsr  rcv        ; C, offset, check, value:
0085  B7 CB              sta  cell       ;   the offset points the access at the cell
0087  AD 15              bsr  rcv
0089  B7 CF              sta  check      ;   the check byte
008B  AD 11              bsr  rcv        ;   A = the value
008D  B8 CB              eor  cell       ;   offset ^ check ^ value must be $FF,
008F  B8 CF              eor  check
0091  43                 coma
0092  26 06              bne  refuse     ;   else nothing is touched
0094  B6 50              lda  $50        ;   A = the value
0096  AD 17              bsr  prog       ;   erase, program; A = read-back
0098  20 B9              bra  answer     ;   sent; the counter back to 0
009A  A6 15     refuse:  lda  #$15       ; the refusal byte
009C  20 B5              bra  answer
009E  AE 00     rcv:     ldx  #$00       ; one byte from the PC, in A
00A0  CD 3F 00           jsr  $3F00
00A3  B6 50              lda  $50
00A5  81                 rts
00A6  3C CD     delay:   inc  inner      ; 65,536 passes, as the standard loader's
00A8  26 FC              bne  delay
00AA  3C CE              inc  outer
00AC  26 F8              bne  delay
00AE  81                 rts
00AF  3C C9     prog:    inc  access     ; LDA ext becomes STA ext
00B1  12 1C              bset 1,$1C      ; erase pass: latch,
00B3  14 1C              bset 2,$1C      ;   erase,
00B5  AD 12              bsr  access     ;   the byte to the cell,
00B7  10 1C              bset 0,$1C      ;   program voltage,
00B9  AD EB              bsr  delay      ;   the delay,
00BB  3F 1C              clr  $1C        ;   all off
00BD  12 1C              bset 1,$1C      ; programming pass: latch,
00BF  AD 08              bsr  access     ;   the byte to the cell,
00C1  10 1C              bset 0,$1C      ;   program voltage,
00C3  AD E1              bsr  delay      ;   the delay,
00C5  3F 1C              clr  $1C        ;   all off
00C7  3A C9              dec  access     ; STA ext becomes LDA ext again: the
00C9  C6 04 00  access:  fcb  $C6, $04, $00;   read-back; lda $0400+cell
00CC  81                 rts
00CD  00        inner:   fcb  $00        ; the delay's counters, 0 between delays
00CE  00        outer:   fcb  $00
00CF  00        check:   fcb  $00        ; a one-cell write's check byte
00D0  00                 fcb  $00        ; not used
