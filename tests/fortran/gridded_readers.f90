! Reference for the gridded-field reader tests: reads a fixture the way the
! model's readers do and prints what the reads left in the variables.
!
! usage: gridded_readers one  FILE NI NJ   (one real per point, end value)
!        gridded_readers pair FILE NI NJ   (order line, pairs per point)
!        gridded_readers mask FILE NI NJ   (one integer per line, end value)
!        gridded_readers digit FILE NI NJ  (six lines, NJ rows of 321I1, end value)
!        gridded_readers time FILE         (the 15X,F14.1 time line alone)
program gridded_readers
  implicit none
  character(len=16) :: mode, arg
  character(len=4096) :: path
  character(len=80) :: title
  integer :: ni, nj, i, j, icode, iform, niin, njin, iend, iorder
  integer :: m(20, 20)
  real(8) :: a(20, 20), b(20, 20), scale, x1, x2, y1, y2, dp, dt, time

  call get_command_argument(1, mode)
  call get_command_argument(2, path)
  if (trim(mode) /= 'time') then
    call get_command_argument(3, arg); read(arg, *) ni
    call get_command_argument(4, arg); read(arg, *) nj
  end if
  a = -7.25d0; b = -7.25d0; m = -7
  open(10, file=trim(path), status='old', action='read')
  select case (trim(mode))
  case ('time')
    read(10, '(15X,F14.1)') time
    write(*, '(ES25.17)') time
  case ('one', 'pair')
    if (trim(mode) == 'pair') then
      read(10, *) iorder
      write(*, '(A,I0)') 'iorder ', iorder
    end if
    read(10, '(A)') title
    read(10, *) icode, iform, scale
    read(10, *) niin, njin, x1, x2, y1, y2, dp, dt
    read(10, *)
    read(10, '(15X,F14.1)') time
    write(*, '(A,A,A)') 'title [', title, ']'
    write(*, '(A,3(1X,I0),ES25.17)') 'code', icode, iform, niin, scale
    write(*, '(A,6ES25.17)') 'grid', x1, x2, y1, y2, dp, dt
    write(*, '(A,ES25.17)') 'time', time
    do j = njin, 1, -1
      if (trim(mode) == 'one') then
        read(10, *) (a(i, j), i = 1, niin)
      else
        read(10, *) (a(i, j), b(i, j), i = 1, niin)
      end if
    end do
    do j = 1, njin
      write(*, '(A,I0,20ES25.17)') 'a row ', j, (a(i, j), i = 1, niin)
      if (trim(mode) == 'pair') write(*, '(A,I0,20ES25.17)') 'b row ', j, (b(i, j), i = 1, niin)
    end do
    if (trim(mode) == 'one') then
      read(10, *) iend
      write(*, '(A,I0)') 'end ', iend
    end if
  case ('mask')
    read(10, '(A)') title
    read(10, *)
    read(10, *) niin, njin
    read(10, *)
    read(10, *)
    do j = nj, 1, -1
      do i = 1, ni
        read(10, *) m(i, j)
      end do
    end do
    read(10, *) iend
    do j = 1, nj
      write(*, '(A,I0,20(1X,I0))') 'row ', j, (m(i, j), i = 1, ni)
    end do
    write(*, '(A,I0)') 'end ', iend
  case ('digit')
    do i = 1, 6
      read(10, *)
    end do
    do j = 1, nj
      read(10, '(321I1)') (m(i, j), i = 1, ni)
    end do
    read(10, *) iend
    do j = 1, nj
      write(*, '(A,I0,20(1X,I0))') 'row ', j, (m(i, j), i = 1, ni)
    end do
    write(*, '(A,I0)') 'end ', iend
  end select
end program
