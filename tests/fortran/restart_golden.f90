! Reference for the restart file (restart_test): the twenty records of one
! dump of a 5 x 5 domain, written the way the model lays them out, with
! the position-coded values that the C++ test puts into its state.
!
! usage: restart_golden FILE
program restart_golden
  implicit none
  integer, parameter :: ni = 5, nj = 5, nip = ni + 1, njp = nj + 1, ki = 1
  real(8) :: hs(0:161, 0:161, 1), hps(0:161, 0:161, 1)
  real(8) :: uolds(0:160, 0:160, 65, 1), volds(0:160, 0:160, 65, 1)
  real(8) :: uv(0:160, 0:160, 6)
  real(8) :: tcs(0:161, 0:161, 82, 1), gbs(160, 160, 1)
  real(8) :: tym, sealevsc, stpfact
  integer :: istp, ktcur, i, j, k, m
  character(len=4096) :: path

  call get_command_argument(1, path)
  tym = -12345.5d0
  sealevsc = -1.0d0 / 3.0d0
  stpfact = 0.25d0
  istp = 3
  ktcur = 2
  do j = 0, njp
    do i = 0, nip
      hs(i, j, ki) = dble(100 * j + i) / 3.0d0
      hps(i, j, ki) = -dble(100 * j + i) / 7.0d0
      do k = 1, 82
        tcs(i, j, k, ki) = dble(10000 * k + 100 * j + i) / 9.0d0
      end do
    end do
  end do
  do j = 0, nj
    do i = 0, ni
      do k = 1, 65
        uolds(i, j, k, ki) = dble(10000 * k + 100 * j + i) + 0.5d0
        volds(i, j, k, ki) = -dble(10000 * k + 100 * j + i) - 0.5d0
      end do
      do m = 1, 6
        uv(i, j, m) = dble(m * (100 * j + i)) + 0.125d0
      end do
    end do
  end do
  do j = 1, nj
    do i = 1, ni
      gbs(i, j, ki) = dble(100 * j + i) / 11.0d0
    end do
  end do

  open(31, file=trim(path), form='unformatted', access='sequential', status='replace')
  write(31) tym
  write(31) ni, nj
  write(31) ((hs(i, j, ki), i = 0, nip), j = 0, njp)
  write(31) ((hps(i, j, ki), i = 0, nip), j = 0, njp)
  write(31) sealevsc
  write(31) stpfact, istp, ktcur
  write(31) 65, 7
  write(31) (((uolds(i, j, k, ki), i = 0, ni), j = 0, nj), k = 1, 65)
  write(31) (((volds(i, j, k, ki), i = 0, ni), j = 0, nj), k = 1, 65)
  do m = 1, 6
    write(31) ((uv(i, j, m), i = 0, ni), j = 0, nj)
  end do
  write(31) 1, 2
  write(31) 82
  write(31) (((tcs(i, j, k, ki), i = 0, nip), j = 0, njp), k = 1, 82)
  write(31) ((gbs(i, j, ki), i = 1, ni), j = 1, nj)
  write(31) ni, nj, ki
  close(31)
end program
