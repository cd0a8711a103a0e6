! Reference for a channel that is read, rewound and written (the restart
! channel): the file afterwards holds only the record written last.
!   od -An -tx1 -v fort.31  ->  04 00 00 00 09 00 00 00 04 00 00 00
! Writing after a read without a rewind keeps the records read and drops
! the rest (second program, fort.32):
!   04 00 00 00 01 00 00 00 04 00 00 00 04 00 00 00 09 00 00 00 04 00 00 00
program unf_rewind
  integer*4 :: i, j
  write(31) 1, 2
  write(31) 3, 4
  write(31) 5, 6
  rewind(31)
  read(31) i
  read(31) j
  rewind(31)
  write(31) 9
  close(31)
  write(32) 1
  write(32) 3
  write(32) 5
  rewind(32)
  read(32) i
  write(32) 9
  close(32)
end program
