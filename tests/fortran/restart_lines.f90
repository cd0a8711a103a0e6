! Reference for the console lines of the domain initialisation and the
! restart read (initice_test, restart_test), with the values those tests
! use; `./restart_lines | cat -A` shows the exact bytes.
program restart_lines
  real(8) :: tym, t0, sl
  tym = -12345.5d0
  t0 = -20000.0d0
  sl = -1.0d0 / 3.0d0
  print *, 'restart time from restart file: tymRestartFile= ', tym, ' ki= ', 1
  print *, 'NOTE: t0,t0in for restart are different: ', t0, tym
  print *, 'restart file sealevSc is ', sl
  print *, 'Tc restart about to read in Tcs and Gbs'
  print *, 'nirst,ni,njrst,nj: ', 6, 5, 5, 5
  print *, 'initice: restart file check error for NCZ/in or IUVversion/in: ', 65, 64, 7, 7
  print *, 'Thermo restart error: ificethermrest, iTversion: ', 0, 2
  print *, 'ncfzrst, NCFZ:', 81, 82
  print *, 'therm restart tail nirst,ni,njrst,nj,krst,ki: ', 5, 5, 4, 5, 1, 1
  print *, 'itop=0, topo (ie hpo, hposPD) and H set to 0.'
  print *, 'newrun(ki)==-1, resetting hps/hs to topo inputs'
end program
