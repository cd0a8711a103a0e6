! Reference for the console lines of the dynamics kernels (flowfactor_test,
! leveltransfer_test, basecoef_test): the first-call lines of the layer flow
! factor and of the sliding set-up, and the weight-error lines of the level
! transfers on broken VASK grids. Each case goes to a file of its own in the
! folder given as the first argument.
program dynamics_kernel_lines
  implicit none
  character(len=256) :: dir
  real*8 :: dzeta(12), zeta(0:13), zetah(0:12)
  integer :: k
  call get_command_argument(1, dir)
  dzeta = (/0.05d0, 0.1d0, 0.1d0, 0.15d0, 0.2d0, 0.15d0, 0.1d0, 0.0522d0, 0.04d0, 0.03d0, 0.02d0, 0.0078d0/)
  zetah(0) = 0d0
  do k = 1, 12
    zetah(k) = zetah(k-1) + dzeta(k)
  end do
  zeta(0) = 0d0
  zeta(1) = dzeta(1)/2d0
  do k = 2, 12
    zeta(k) = zeta(k-1) + (dzeta(k-1) + dzeta(k))/2d0
  end do
  zeta(13) = 1d0

  call setarh_lines('setarh_fnflow1.out', 1d0)
  call setarh_lines('setarh_fnflow5.out', 5d0)
  call orv_error('orv_wt_error.out')
  call vask_error('vask_wt_error.out')
  call basecoef_lines('basecoef_head1.out', 1, 2, 0.7d0, 0.5d0, 0.25d0, 0.4d0)
  call basecoef_lines('basecoef_head0.out', 0, 3, 0d0, 2d0, 0.5d0, 0.4d0)

contains

  subroutine setarh_lines(name, fnflow)
    character(len=*), intent(in) :: name
    real*8, intent(in) :: fnflow
    real*8 :: fshelf, fstream
    fshelf = 0.48696d0/fnflow + 0.51304d0
    fstream = (1d0 + fshelf)*0.5d0
    open(10, file=trim(dir)//'/'//name, status='replace')
    write(10,*) 'fEnhShelf,fEnhStream: ', fshelf, fstream
    write(10,*) '1.5*,0.5* : arh: NLEV, 1:NLEVo2'
    close(10)
  end subroutine

  ! VASK level 1 moved to -0.5/64 above the surface.
  subroutine orv_error(name)
    character(len=*), intent(in) :: name
    real*8 :: g, wt
    integer :: kz
    g = 64d0*(-0.5d0/64d0)
    kz = int(g) + 1
    wt = g + 1d0 - kz
    open(10, file=trim(dir)//'/'//name, status='replace')
    write(10,*) 'wt error', wt, 1
    write(10,*) 'ERROR:::', 'wt in ORVgrid2vask out of range'
    close(10)
  end subroutine

  ! The surface level moved down to 0.02, below ice level 2.
  subroutine vask_error(name)
    character(len=*), intent(in) :: name
    real*8 :: z(0:13), s, wt
    z = zeta
    z(0) = 0.02d0
    s = dble(2-1)/64d0
    wt = (s - z(0))/(z(1) - z(0))
    open(10, file=trim(dir)//'/'//name, status='replace')
    write(10,*) 'wt error', wt, 2
    write(10,*) 'zeta+,zeta', z(1), z(0), s
    write(10,*) 'zeta', z
    write(10,*) 'ERROR:::', 'wt in vaskGRID2ORV out of range'
    close(10)
  end subroutine

  ! The first-call lines of the sliding set-up.
  subroutine basecoef_lines(name, ifhead, powb, fslid, rmu, wtbmn, ztramp)
    character(len=*), intent(in) :: name
    integer, intent(in) :: ifhead, powb
    real*8, intent(in) :: fslid, rmu, wtbmn, ztramp
    real*8 :: zcrhsed, zcrhslid
    open(10, file=trim(dir)//'/'//name, status='replace')
    if (ifhead == 1) then
      write(10,*) 'weight of zTmn (adjacent minimum Tb) for basal sliding Tramp: WTbMN=', wtbmn
      write(10,*) '-DTbpmGbI limiting of TbpmI contributions to MIN(TbpmGbCut,0.5*Tbf,Tbf), ', &
                  'Tbf=Tbadj+dT(Gb_adj)+BetaP*H_interf)'
      write(10,*) 'Tbpm_interface=WTbMN*MIN(TbpmI_adj) + (1-WTbMN)*avg(TbpmI_adj)'
      write(10,*) 'TbpmGbCut=', 0.5d0, 'using interpolated H for Tb sliding activation'
      write(10,*) 'zTramp =', ztramp
      write(10,*) 'basal sliding Tramp=MAX(1,0.02*hbsd), fract=MAX(0,MIN(1,(T+Tramp)/Tramp))**28'
    end if
    zcrhsed = 3000d0*rmu/30000d0**powb
    zcrhslid = 200d0*fslid/100000d0**powb
    write(10,*) 'single basal power law, icedyn basal sliding exponent:', powb
    write(10,*) 'hORV hard bed 100kPa sliding speed: ', zcrhslid*100000d0**powb, ' m/yr'
    write(10,*) 'hORV till bed 10kPa sliding speed: ', zcrhsed*10000d0**powb, ' m/yr'
    write(10,*) 'smooth hard to soft transition: Ub= (Usoft/Uhard)**SedFraction * Uhard'
    write(10,*) 'SEDCUT: ', 0.5d0
    close(10)
  end subroutine

end program
