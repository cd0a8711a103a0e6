! Reference for the console, channel-2 and channel-165 lines of the
! thermodynamics initialisation and the bed set-up (initthrm_test,
! bedtherm_test). It prints the same list-directed records with the same
! 64-bit values, computed in the same order:
!   gfortran thermo_init_lines.f90 -o thermo_init_lines && ./thermo_init_lines
! then `cat -A` of the console, fort.2 and fort.165 shows the exact bytes.
! The run: echo switch 1, flow-law type 2, flow factor 5, exponent 3,
! domain 1, bed conductivity 3 W/m/K.
program thermo_init_lines
  implicit none
  integer :: n, m
  real*8 :: fnflow, s, a1c, a2c, tkbs, tkb, d(17), dz(17), dsz(17), dsum
  n = 3
  fnflow = 5.0d0
  tkbs = 3.0d0

  print *, 'compTcoef now also vertically interpolates T, u, v for basal cell horizontal advection'
  print *, 'compwk now computes wadv at vertical cell interface'
  print *, 'apr4/22: fx:Tijmo/m2o save'
  print *, 'using VASK deformation heating for ice thermodynamics'
  print *, 'using VASK basal fricting heating'
  print *, 'using upwinded divergence form of horizontal T advection -DdivAdvectT or -DoldTadvect'
  print *, 'using new Patankar consistent Finite Vol 3 pt upwind horizontal T advect -DnewFVCadvectT'
  print *, 'now using analytic profile for T_ice init, (z/H)**2 for ANT, **5 for rest'
  print *, 'ANT: Tice init Tsurf Tcool=-1.0C, GR: -5C, rest= -4C'
  print *, 'TB0 set for ANT:', -4.0d0, ', for rest:', -6.0d0
  print *, 'Tbd= -1.0 (-1.8) except still = -1.8 for init (assume less chance of perennial sea ice), Feb8/18'
  print *, 'THERMO column model: 65 ice levels over 17 bed levels, v1.0'
  print *, 'INITTHERM,ieq. aeTmin,dtA,dzet,NTZ: ', -80.0d0, 0.01d0, 0.015625d0, 65
  print *, 'apr30/16 added full powerlaw vertical advect to kz=NTZ'
  print *, 'fx Gb jul30/09, before was non-zero for floating thiNICE'
  print *, 'apr26/09: floating Tb=marine/lake T for all ice'
  print *, 'ieq acceleration for THERMO, THERMO call is longer'
  print *, 'tit(NTZ)=TTOP(T_air) from plot of KestonandVairow02'
  print *, 'version NNTTOP2:  + IbedT'
  print *, 'version NNTTOP2c: + (hfill/0.91)/sea thin/0 ice bypasses'
  print *, '    plus symmetric thin ice thermo'
  print *, 'THERMO, version NN, fx:Tijm2o, solvmtrx>=-55. cut'
  print *, 'dtzt = 10*dtzt in ntn loop set, ntnmx=1000'
  print *, 'True horizontal upw, 2nd order: xbiTAR2.NNHc'
  print *, ' compwk, relative w, + upwards'
  print *, 'AR2xbi1TG,10dtw,upwTbd,fxpwr3pt adv,hybrbasl, Za'
  write(2, *) 'AR2xbi1TG,10dtw,upwTbd,fxpwr3pt adv,hybrbasl, Za'
  print *, 'flowfactor  =  ', fnflow

  s = 2.0d0*fnflow*8927.1d0**n*572957.7951308233d0**(-(n+1))
  a1c = 8.9836d-06*s
  a2c = 743377.0d0*s
  print *, 'A1c,A2c,nAexpmx ', a1c, a2c, 10000

  print *, 'initializing T_rock for ki =  ', 1, ' using 3meg rhoc'
  print *, 'Now using TTOP2 for bedT init IF iTrset == 1'
  print *, 'Bed thermal conductivity =  ', tkbs, ' in W /m /K'
  print *, 'now Tbs Tsurf to Tbd scaled(200 m) 4 ice-free marine'
  print *, 'now using abs(Pec) in advection: ie Patankar A(|Pec|)'
  print *, 'new dsz(1),fixed dsz(ntbz), Tpass, storeTr'
  write(2, *) 'new dsz(1),fixed dsz(ntbz), Tpass, storeTr'
  print *, 'C_m =  ', 800.0d0
  tkb = tkbs*31556926.0d0
  print *, 'TTOP2 thermo model, NO BED permafrost'

  d(1) = 1.5d0
  do m = 2, 17
    d(m) = m + 1.21d0**m
  end do
  dsum = 0.0d0
  do m = 1, 17
    dsum = dsum + d(m)
  end do
  do m = 1, 17
    dz(m) = d(m)*1000.0d0/dsum
  end do
  dsz(1) = dz(1) + dz(2)/2.0d0
  do m = 2, 16
    dsz(m) = (dz(m) + dz(m+1))/2.0d0
  end do
  dsz(17) = dz(17)
  print *, 'dz,dsz::::ntbz: ', 17
  do m = 1, 17
    write(165, *) dz(m), dsz(m)
    print *, dz(m), dsz(m)
  end do
  print *, '**bed dtThmax= ', 2.2d6/tkb*dz(1)**2, ' for dzmin for bed: ', dz(1)
end program
