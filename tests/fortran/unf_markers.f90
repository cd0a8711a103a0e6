! Reference for the unformatted record layout (fio_channels_test).
! Build and run: gfortran unf_markers.f90 -o unf_markers && ./unf_markers
! then `od -An -tx1 -v fort.31` gives
!  0c 00 00 00 00 00 00 00 00 00 f8 3f 02 00 00 00 0c 00 00 00
!  0c 00 00 00 ff ff ff ff 00 01 00 00 00 00 01 00 0c 00 00 00
program unf_markers
  real*8 :: x
  integer*4 :: i, k(3)
  x = 1.5d0
  i = 2
  k = (/ -1, 256, 65536 /)
  write(31) x, i
  write(31) k
  close(31)
end program
