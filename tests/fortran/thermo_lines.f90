! Reference for the console lines of the temperature step and the column
! solve (thermo_test, column_test): the same list-directed and formatted
! records with the same 64-bit values.
!   gfortran thermo_lines.f90 -o thermo_lines && ./thermo_lines | cat -A
! shows the exact bytes.
program thermo_lines
  implicit none
  integer :: cnt
  real*8 :: tpm
  ! nested steps cut at 100, two 200 m columns of row 2
  cnt = 0
  print *, 'ntn too big: ntn,H,w,u,v,T3,Tb: ', 100, 200.0d0, 100.0d0, 0.0d0, 0.0d0, -10.0d0, -5.0d0, 3, 2, cnt
  cnt = 1
  print *, 'ntn too big: ntn,H,w,u,v,T3,Tb: ', 100, 200.0d0, 100.0d0, 0.0d0, 0.0d0, -10.0d0, -5.0d0, 4, 2, cnt
  ! cold warning of the column solve, 2000 m column
  tpm = -0.00087d0 * 2000.0d0
  print *, '**Warning: Tmn(solvmtrx),i,j,kTpm,H: ', -90.0d0, 3, 4, 0, tpm/(-0.00087d0)
  ! statistics lines, no ice in the domain
  write(*,'(a,5(f6.2,1x))') 'Tavg,Tstatmx,Tstatmn,Tbavg,Tr2avg : ', 0.0d0, -100.0d0, 100.0d0, 0.0d0, 0.0d0
  print *, 'wavg,wmx,wmn ', 0.0d0, -100.0d0, 1.0d15
  write(*,'(a,3(1x,f7.0),2(1x,i3))') 'vavg,vmx,vmn:', 0.0d0, -100.0d0, 1.0d15, 1, 1
  write(*,'(a,3(1x,f7.0),2(1x,i3))') 'uavg,umx,umn: ', 0.0d0, -100.0d0, 1.0d15, 1, 1
  ! statistics lines, 1000 m of ice moving at 250 m/yr in x
  print *, 'wavg,wmx,wmn ', 0.0d0, 0.0d0, 0.0d0
  write(*,'(a,3(1x,f7.0),2(1x,i3))') 'vavg,vmx,vmn:', 0.0d0, 0.0d0, 0.0d0, 1, 1
  write(*,'(a,3(1x,f7.0),2(1x,i3))') 'uavg,umx,umn: ', 250.0d0, 250.0d0, 250.0d0, 1, 1
end program
