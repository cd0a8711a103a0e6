! Reference reader for the list-directed input tests: reads one list-directed
! record from a file into one of a fixed set of item layouts, all variables
! starting at known sentinel values, and prints what the read left in them
! (reals as their 64-bit patterns) and the line that follows the record.
!
! usage: listread_golden LAYOUT FILE
program listread_golden
  use, intrinsic :: iso_fortran_env, only: int64
  implicit none
  character(len=32) :: layout
  character(len=4096) :: path, rest, msg
  integer :: ios, ios2, k
  integer :: i1, i2, i3, ia(4)
  real(8) :: r1, r2, r3, ra(4)
  character(len=1) :: c1
  character(len=3) :: c3
  character(len=5) :: c5a, c5b
  character(len=8) :: c8
  character(len=99) :: c99

  call get_command_argument(1, layout)
  call get_command_argument(2, path)

  i1 = -7; i2 = -7; i3 = -7; ia = -7
  r1 = -7.25d0; r2 = -7.25d0; r3 = -7.25d0; ra = -7.25d0
  c1 = 'z'; c3 = 'zzz'; c5a = 'zzzzz'; c5b = 'zzzzz'; c8 = 'zzzzzzzz'; c99 = 'zz'

  open(10, file=trim(path), status='old', action='read')
  select case (trim(layout))
  case ('none')
    read(10, *, iostat=ios, iomsg=msg)
  case ('i')
    read(10, *, iostat=ios, iomsg=msg) i1
  case ('iii')
    read(10, *, iostat=ios, iomsg=msg) i1, i2, i3
  case ('r')
    read(10, *, iostat=ios, iomsg=msg) r1
  case ('rrr')
    read(10, *, iostat=ios, iomsg=msg) r1, r2, r3
  case ('ira8')
    read(10, *, iostat=ios, iomsg=msg) i1, r1, c8
  case ('a8')
    read(10, *, iostat=ios, iomsg=msg) c8
  case ('a5a5')
    read(10, *, iostat=ios, iomsg=msg) c5a, c5b
  case ('a5a5i')
    read(10, *, iostat=ios, iomsg=msg) c5a, c5b, i1
  case ('a1a3')
    read(10, *, iostat=ios, iomsg=msg) c1, c3
  case ('a99')
    read(10, *, iostat=ios, iomsg=msg) c99
  case ('i4v')
    read(10, *, iostat=ios, iomsg=msg) (ia(k), k = 1, 4)
  case ('r4v')
    read(10, *, iostat=ios, iomsg=msg) (ra(k), k = 1, 4)
  case ('ir4va8')
    read(10, *, iostat=ios, iomsg=msg) i1, (ra(k), k = 1, 4), c8
  case ('i4vr')
    read(10, *, iostat=ios, iomsg=msg) (ia(k), k = 1, 4), r1
  case default
    print '(a)', 'unknown layout ' // trim(layout)
    stop 1
  end select

  if (ios > 0) then
    print '(a)', 'status error'
    write(0, '(a)') trim(msg)
    stop
  else if (ios < 0) then
    print '(a)', 'status eof'
    write(0, '(a)') trim(msg)
    stop
  end if

  select case (trim(layout))
  case ('i')
    call pi(i1)
  case ('iii')
    call pi(i1); call pi(i2); call pi(i3)
  case ('r')
    call pr(r1)
  case ('rrr')
    call pr(r1); call pr(r2); call pr(r3)
  case ('ira8')
    call pi(i1); call pr(r1); call pa(c8)
  case ('a8')
    call pa(c8)
  case ('a5a5')
    call pa(c5a); call pa(c5b)
  case ('a5a5i')
    call pa(c5a); call pa(c5b); call pi(i1)
  case ('a1a3')
    call pa(c1); call pa(c3)
  case ('a99')
    call pa(c99)
  case ('i4v')
    do k = 1, 4
      call pi(ia(k))
    end do
  case ('r4v')
    do k = 1, 4
      call pr(ra(k))
    end do
  case ('ir4va8')
    call pi(i1)
    do k = 1, 4
      call pr(ra(k))
    end do
    call pa(c8)
  case ('i4vr')
    do k = 1, 4
      call pi(ia(k))
    end do
    call pr(r1)
  end select

  read(10, '(a)', iostat=ios2) rest
  if (ios2 /= 0) then
    print '(a)', 'next <eof>'
  else
    print '(3a)', 'next ''', trim(rest), ''''
  end if

contains

  subroutine pi(v)
    integer, intent(in) :: v
    print '(a,i0)', 'i ', v
  end subroutine pi

  subroutine pr(v)
    real(8), intent(in) :: v
    print '(a,z16.16)', 'r ', transfer(v, 0_int64)
  end subroutine pr

  subroutine pa(v)
    character(len=*), intent(in) :: v
    print '(3a)', 'a ''', v, ''''
  end subroutine pa

end program listread_golden
