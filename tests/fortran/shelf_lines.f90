! The console lines of the shelf-flow solves, as gfortran writes them: each
! block starts with a marker line "== name" that shelf_test looks for.
program shelf_lines
  use, intrinsic :: ieee_arithmetic
  implicit none
  real*8 :: qnan
  integer :: nndim, nreal, nints
  qnan = ieee_value(1.0d0, ieee_quiet_nan)
  ! The capacity: the faces that can carry an unknown on 160 x 160 cells,
  ! and the solver's real and integer work space for that many rows of 9
  ! entries (SSOR with its diagonal factors and the copies of its two
  ! triangles and of the matrix, GMRES keeping 10 directions; the index work
  ! space of the three copies).
  nndim = 159*158 + 158*159
  nreal = 2*(nndim + 1) + 3*8*nndim + 12*(nndim + 1) + 11*10 + 2*10 + 11 + 10
  nints = 3*8*nndim
  write(6,'(A)') '== banner'
  write(6,*) 'init of NSPCG solver'
  write(6,*) 'NSPCG: TOLwide=', 4.0d-5, ', TOLm=', 2.0d-5, ', TOLfin=', 1.0d-5, 'TOLpoor=', 5.0d-5
  write(6,*) 'MaxITERLowOmega: ', 32, 1.45d0, 1.55d0
  write(6,*) 'NSCPG to low SORfactor  if > 100 iterations'
  ! Three solves since the start of the run: 61 and 122 iterations accepted,
  ! one failure; the count of solves starts at 1 and so stands at 4.
  write(6,'(A)') '== summary'
  write(6,*) 'SPS avg iter, avg totIter, totFail', 183/4, (183 + 200*1)/4, 1
  ! A work space too small, then storage that is not usable.
  write(6,'(A)') '== error'
  write(6,*) 'NSPCG error: ', -6
  write(6,*) 'real,Int workspace sizes ', nreal, nints
  write(6,'(A)') '== error storage'
  write(6,*) 'NSPCG error: ', -1
  write(6,*) 'real,Int workspace sizes ', nreal, nints
  write(6,'(A)') '== sor first call'
  write(6,*) 'dosparse_sor first call: rfacSOR:', 1.4d0, ',NITERSURMAX:', 800
  write(6,'(''dosparse_sor DUCRITw, DUCRIT, DUCRITfin, DUCRITpoor:'',4(1X,F5.3))') 0.1d0, 0.02d0, 0.01d0, 0.04d0
  write(6,'(A)') '== sor fail'
  write(6,'(''sparse_sor fail: DUCRIT,zdumax2, zdumax0, zdumax,rFacSOR '',4(G11.4,1X),F4.2)') &
       0.02d0, qnan, qnan, qnan, 1.4d0
  write(6,'(A)') '== sor poor'
  write(6,'(''doSPARSE poor convergence: zdumax, itersur:'',F5.3,1X,I3)') 0.0234567d0, 90
  write(6,'(A)') '== tridia stop'
  write(6,*) '*** Error in tridia_i: Too many points.', '   NMAX=', 50000, '   n=', 50001
  write(6,'(A)') '== tridia warnings'
  write(6,'('' tridia_i warning: a('',I3,'')='',F12.8)') 3, -0.0d0
  write(6,'('' tridia_i warning: a('',I3,'')='',F12.8)') 12, -4.5d-7
  write(6,'(A)') '== end'
end program shelf_lines
