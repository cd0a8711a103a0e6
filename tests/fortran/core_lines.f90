! Reference for the console lines of the hybrid core and its result check
! (vaskconvcheck_test, icedyn_test, hybridicestep_test): the same
! list-directed and formatted records with the same 64-bit values. The case
! is the first command-line argument; regen_core_lines.sh writes one file
! per case.
program core_lines
  implicit none
  character(len=32) :: which
  integer, parameter :: ni = 6, nj = 5
  real*8 :: hn1(ni,nj), hdn(ni,nj), tv(ni,nj,0:13), uat(ni,nj), vat(ni,nj)
  integer :: i, j, k
  call get_command_argument(1, which)
  do j = 1, nj
    do i = 1, ni
      hn1(i,j) = 100.0d0*i + 7.25d0*j + 0.125d0
      hdn(i,j) = hn1(i,j) - 50.0d0*j
      uat(i,j) = 10.0d0*(i - 3.5d0) + j*0.3d0
      vat(i,j) = -5.0d0*i + 2.5d0*j
      do k = 0, 13
        tv(i,j,k) = -30.0d0 + 1.5d0*k + 0.1d0*i - 0.2d0*j
      end do
    end do
  end do
  select case (trim(which))
  case ('table')
    call table(-21000.0d0, 0.5d0)
  case ('table_small_step')
    call table(300.0d0, 0.01d0)
  case ('nan_h')
    print *, 'Hn1 contains NaN(s): exit at time = ', -21000.0d0
  case ('too_thick')
    print *, 'MAXVAL(Hn1)>HmxBND: exit at time = ', -20999.5d0
    print *, 'Hn1 Max value at i,j:', 4, 3, 6500.5d0
  case ('jump')
    print *, 'Hmx Jump > 300m: exit at time = ', -20999.5d0
    print *, 'Hmx, old Hmx:', 2000.25d0, 1700.0d0
    print *, 'Hn1 Max value at i,j:', 2, 5
  case ('nan_u')
    print *, 'uat contains NaN(s): exit at time = ', 12.5d0
  case ('nan_v')
    print *, 'vat contains NaN(s): exit at time = ', 12.5d0
  case ('banner')
    print *, 'icedyn version mar18/22, hu/v set to avg(Heff,Hgrnd) for reversed slope GL, using maskwater GL'
    print *, 'icedyn version mar16/22, thetacalc fix'
    print *, 'using -DSUBGRIDEDGE'
    print *, 'icedyn version sep24/20, fixed heath'
    print *, 'threshold for ice dynamics calc: DYNMASKHcut=', 0.0d0, ' m'
    print *, 'fpin(Gaussian CDF(hw/hbstd)) to 0.295 then (1-(hw/2hbstd))**6'
    print *, 'POWb:', 3
    write(*,'(''icedyn start: SSA: -DSSAcritU: '',(F5.1,1X),''m/yr'')') 30.0d0
    print *, 'SIA imposed Max |Vb| is 10 km/yr'
    write(*,'(''delcrita, delcritc:'',2(1X,F5.2))') 10.0d0, 5.0d0
    write(*,'(''NITERA, NITERC, vmax:'',2(1X,I3),1X,F7.0)') 2, 2, 40000.0d0
    print *, 'HthinFloatingCut=', 0.5d0, '/dt'
  case ('counters')
    write(*,'(''icntAfail, icntSfail, icntCfail: '',3(1X,I8))') 12, 345, 6
  case ('dd0')
    print *, 'dd0 =', 20000.0d0
  case ('sparse1')
    print *, 'sparse 1 ITERASCH fail'
  case ('sparse2')
    print *, 'sparse 2 ITERA fail'
  end select
contains
  subroutine table(t, dt)
    real*8, intent(in) :: t, dt
    print *, ' '
    print *, 'timeice, dtimeice:', t, dt
    print *, 'SSA grid points - muind, mvind, ki: ', 17, 23, 1
    print *, 'Variable |   Mean |           Max |', '           Min |           Sum |'
    write(*,'(A4,4F16.2)') 'Hn1', sum(hn1)/(ni*nj), maxval(hn1), minval(hn1), sum(hn1)
    write(*,'(A4,4F16.2)') 'hdn', sum(hdn)/(ni*nj), maxval(hdn), minval(hdn), sum(hdn)
    write(*,'(A4,4F16.2)') 'T', sum(tv)/(14*ni*nj), maxval(tv), minval(tv), sum(tv)
    write(*,'(A4,4F16.2)') 'uat', sum(abs(uat))/(ni*nj), maxval(uat), minval(uat), sum(uat)
    write(*,'(A4,4F16.2)') 'vat', sum(abs(vat))/(ni*nj), maxval(vat), minval(vat), sum(vat)
  end subroutine
end program
