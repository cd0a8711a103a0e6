! Reference for the main program's own lines (harlin_test): the two time
! lines of every pass of the main loop, and the run header on channel 2 with
! its console line. Standard input: t0, dlong, the number of passes; then
! rlapse, hf80k, hf30k, hf14k; the notes line; the topography and
! precipitation file names; delt, dphid, dthed; tol, alpha. Writes the time
! lines on standard output and the header in fort.2. Rebuilt and rerun by
! regen_harlin_golden.sh.
program harlin_lines
  implicit none
  double precision t0, dlong, tym, rlapse, hf80k, hf30k, hf14k, delt, dphid, dthed, tol, alpha
  integer npass, iclim
  character*80 notes, topofn, precfn
  read(5,*) t0, dlong, npass
  read(5,*) rlapse, hf80k, hf30k, hf14k
  read(5,*) notes
  read(5,*) topofn
  read(5,*) precfn
  read(5,*) delt, dphid, dthed
  read(5,*) tol, alpha
  print *, '   RLAPSE= ', rlapse
  write(2,*) '--------------------------------------------------'
  write(2,'(F4.2," hf, 80k, ",F4.2," hf, 30k, ",F4.2," hf, 14k full")') hf80k, hf30k, hf14k
  write(2,*) notes
  write(2,*) topofn, precfn
  write(2,'("delt,dphid,dthed: ",3(1X,F6.3))') delt, dphid, dthed
  write(2,*) 'tol, relax. param:', tol, alpha
  do iclim = 1, npass
    tym = dble(iclim-1)*dlong + t0
    print *, 'tym,imodth', tym, mod(nint(tym), 20)
    write(6,'("tym, ",F9.0)') tym
  end do
end program harlin_lines
