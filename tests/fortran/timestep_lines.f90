! Reference for the console lines and time-step change log lines of the ice
! time-step control and newdelt (newdelt_test, icetimestep_test): each case
! writes its console lines to <case>.out and its log lines to <case>.71 with
! the same list-directed writes and the same values.
program timestep_lines
  use, intrinsic :: ieee_arithmetic
  implicit none
  real*8 :: dtcfl
  integer :: k

  ! newdelt: a step of 0.3 yr does not fill a long step of 10 yr.
  call start('newdelt_stop')
  write(10,*) 'newd error, ', 0.3d0, ' step does not go into ', -20000d0
  write(10,*) 'probably need to increase integer multiplier  in newdelt', 33*0.3d0, 10d0
  write(10,*) 'ERROR:::', 'pORVSIAcomp/newdelt, timestep too small for given multiplier'
  call finish()

  ! newdelt: two reported changes at -20000 and -19950 yr (nclim 600, dlong 10).
  call start('newdelt_log')
  call change(600, 20, 0.5d0, -20000d0)
  call change(600, 40, 0.25d0, -19950d0)
  call finish()

  ! Time-step choice, 20 km cells, long step 20 yr, largest speeds 1000 m/yr:
  ! a table step of 20 yr is halved once to 10 yr under the 17 yr limit.
  call start('tstep_cfl17')
  write(10,*) 'dtCFL reduction factor is ', 0.85d0
  dtcfl = 0.85d0*min(20000d0/1000d0, 20000d0/1000d0)
  write(10,*) 'CFL tstmp,dtCFL ', 10d0, dtcfl, 1000d0, 1000d0
  call change(600, 2, 10d0, -20000d0)
  call finish()

  ! A table step of 16.8 yr stands under the same limit.
  call start('tstep_cfl17_kept')
  write(10,*) 'dtCFL reduction factor is ', 0.85d0
  call finish()

  ! A table step of 0.02 yr whose halving falls below the floor.
  call start('tstep_cflfloor')
  write(10,*) 'dtCFL reduction factor is ', 0.85d0
  dtcfl = 0.85d0*min(20000d0/1d6, 20000d0/1000d0)
  write(10,*) 'CFL tstepmin', 0.01d0, -20000d0, 1, dtcfl
  call finish()

  ! A table step of 0.1 yr under a limit of 0.01 yr.
  call start('tstep_cflhalve')
  write(10,*) 'dtCFL reduction factor is ', 0.85d0
  dtcfl = 0.85d0*min(20000d0/1.7d6, 20000d0/1000d0)
  write(10,*) 'CFL tstepmin', 0.1d0*0.0625d0, -20000d0, 1, dtcfl
  write(10,*) 'CFL tstmp,dtCFL ', 0.1d0*0.125d0, dtcfl, 1.7d6, 1000d0
  call change(600, 800, 0.1d0*0.125d0, -20000d0)
  call finish()

  ! A scheduled table entry at -200 hundred years wins over the limit.
  call start('tstep_scheduled')
  call change(600, 20, 0.5d0, -20000d0)
  call finish()
  call start('tstep_scheduled_late')
  call change(600, 20, 0.5d0, -19950d0)
  call finish()

  ! A restart whose table index lies outside the table.
  call start('tstep_ktcur')
  write(10,*) 'warning: ktcur>ktchng for ki:', 1
  write(10,*) '=> restart file from run with different tstep input'
  write(10,*) 'ktcur(ki) reset to ntchng(ki)'
  write(10,*) 'dtCFL reduction factor is ', 0.85d0
  call finish()

  ! A factor of 0.25 doubled after a quiet period.
  call start('tstep_double')
  call change(600, 20, 0.5d0, -20000d0)
  write(10,*) 'dtCFL reduction factor is ', 0.85d0
  call finish()

  ! The factor at its minimum cannot be lowered for the limit.
  call start('tstep_minfactor')
  write(10,*) 'dtCFL reduction factor is ', 0.85d0
  write(10,*) 'stpfact(ki) limit on CFL'
  call finish()

  ! Retries from a step of 1 yr down to 0.015625 yr, then a failure accepted.
  call start('retry_sequence')
  do k = 1, 6
    call change(600, nint(10d0/(0.5d0**k)), 0.5d0**k, -20000d0)
  end do
  write(10,*) 'tstepmin', 0.5d0**7, -20000d0, 1
  call finish()

  ! The temperature-step ratio 4 does not divide 10 sub-steps.
  call start('ratio_stop')
  write(10,*) 'ERROR:::', 'setThermoTimeStep: nthermr does not mod into ntice', 10, 4
  call finish()

  ! The ratio 3 of a step of 1.25 yr does not divide its 80 sub-steps: at
  ! start-up a stop; after a halving the largest divisor 2 of 80 below 3.
  call start('ratio_stop_80')
  write(10,*) 'ERROR:::', 'setThermoTimeStep: nthermr does not mod into ntice', 80, 3
  call finish()
  call fallback('ratio_fallback_80', 80, 3, 2)
  ! 97 sub-steps and the ratio 4: only 1 divides; 2 sub-steps and the
  ! ratio 3: both sub-steps make one temperature step.
  call fallback('ratio_fallback_97', 97, 4, 1)
  call fallback('ratio_fallback_2', 2, 3, 2)

  ! Step-control values of a restart file that the step control cannot
  ! have left, each reset to the table step at factor 1.
  call badfact('tstep_stpfact_nan', ieee_value(1d0, ieee_quiet_nan))
  call badfact('tstep_stpfact_inf', ieee_value(1d0, ieee_positive_inf))
  call badfact('tstep_stpfact_huge', 1d300)
  call badfact('tstep_stpfact_zero', 0d0)
  call badfact('tstep_stpfact_neg', -0.5d0)
  call badfact('tstep_stpfact_above1', 1.5d0)
  call badistp('tstep_istp_neg', -5)
  call badistp('tstep_istp_min', -huge(1) - 1)

contains

  subroutine fallback(name, ntice, nratio, used)
    character(*) :: name
    integer :: ntice, nratio, used
    call start(name)
    write(10,*) 'setThermoTimeStep: nthermr does not mod into ntice of the halved or doubled step, using the largest'// &
      ' divisor of ntice not above it; ntice, nthermr, used:', ntice, nratio, used
    call finish()
  end subroutine

  subroutine badfact(name, f)
    character(*) :: name
    real*8 :: f
    call start(name)
    write(10,*) 'warning: stpfact(ki) not in (0,1] for ki:', 1, f
    write(10,*) 'stpfact(ki) reset to 1, istp(ki) to 1'
    write(10,*) 'dtCFL reduction factor is ', 0.85d0
    call finish()
  end subroutine

  subroutine badistp(name, n)
    character(*) :: name
    integer :: n
    call start(name)
    write(10,*) 'warning: istp(ki) < 0 for ki:', 1, n
    write(10,*) 'stpfact(ki) reset to 1, istp(ki) to 1'
    write(10,*) 'dtCFL reduction factor is ', 0.85d0
    call finish()
  end subroutine

  subroutine start(name)
    character(*) :: name
    open(10, file=name//'.out', status='replace')
    open(11, file=name//'.71', status='replace')
  end subroutine

  subroutine finish()
    close(10)
    close(11)
  end subroutine

  subroutine change(nclim, ntice, delt, t)
    integer :: nclim, ntice
    real*8 :: delt, t
    write(10,*) 'nclim,ntice ', nclim, ntice
    write(10,*) 'delt of ice model changed to ', delt, 'at time ', t, 1
    write(11,*) int(t/100d0 - 0.1d0), delt
  end subroutine

end program
