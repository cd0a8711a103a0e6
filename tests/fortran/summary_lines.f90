! Reference for the end-of-run summary (runsummary_test, harlin_test): its
! lines on standard output, channel 2 and channel 101 as gfortran writes
! them. Standard input: the notes line; the topography and precipitation
! file names; delt, dphid, dthed, tol, alpha; hf80k, hf30k, hf14k, rlapse;
! sealevsav, sealevsc, volgm, volf, the mean iteration count, noconv; the
! station values h1, T64 and T65 at station 1, h2 and T65 at station 2, hd1
! and the stored T65 at station 1; then the ice-sheet series record, either
! as its text or, after a leading V, as its eleven values. Writes fort.2 and
! fort.101. Rebuilt and rerun by regen_summary_golden.sh.
program summary_lines
  implicit none
  character*80 notes, topofn, precfn
  character*200 tvline
  double precision delt, dphid, dthed, tol, alpha, hf80k, hf30k, hf14k, rlapse
  double precision sealevsav, sealevsc, volgm, volf, avconvk(2), h1, t64, t65, h2, t65b, hd1, tcs65, tv(11)
  integer noconv
  read(5,*) notes
  read(5,*) topofn
  read(5,*) precfn
  read(5,*) delt, dphid, dthed, tol, alpha
  read(5,*) hf80k, hf30k, hf14k, rlapse
  read(5,*) sealevsav, sealevsc, volgm, volf, avconvk(1), noconv
  read(5,*) h1, t64, t65, h2, t65b, hd1, tcs65
  read(5,'(A)') tvline
  avconvk(2) = 0d0
  write(6,*) notes
  write(6,*) topofn, precfn
  write(6,'("delt,dphid,dthed: ",3(1X,F6.3))') delt, dphid, dthed
  write(6,*) 'tol, relax. param: ', tol, alpha
  write(6,'(F4.2," hf, 80k, ",F4.2," hf, 30k, ",F4.2," hf, 14k full")') hf80k, hf30k, hf14k
  write(6,*) 'rlapse: ', rlapse
  write(6,*) '-19000 sealev, tf, final sealev, difference:'
  write(6,'(3(3X,F9.4))') sealevsav, sealevsc, sealevsc - sealevsav
  write(6,*) '-19000 N.A. ice vol, final ice vol, diff(e15)'
  write(6,*) '-19k fenno/asia. ice vol, final ice vol, diff(e15)'
  write(6,'(3(3X,F9.4))') volgm, volf, volgm - volf
  write(6,'("avg. convergence #: ",2(2X,F5.2))') avconvk
  write(6,*) 'number of noconv. for ki=1,2: ', noconv
  write(2,*) '-19000 sealev, tf, final sealev, difference:'
  write(2,'(3(3X,F9.4))') sealevsav, sealevsc, sealevsc - sealevsav
  write(2,*) '-19000 N.A./EA ice vol, 0BP ice vol, diff (1e15)'
  write(2,*) '-19k fen/asia. ice vol, final ice vol, diff(e15)'
  write(2,'(3(3X,F9.4))') volgm, volf, volgm - volf
  write(2,'("avg. convergence #: ",2(2X,F5.2))') avconvk
  write(2,*) 'number of noconv. for ki=1,2: ', noconv
  write(6,'(F6.1,2(1X,F7.2),1X,F6.1,1X,F7.2)') 0.984375d0*h1, t64, t65, h2, t65b
  write(101,'("#stn1 hd, H, Tb",2(1X,F6.1),1X,F5.1)') hd1, h1, tcs65
  if (tvline(1:1) == 'V') then
    read(tvline(2:),*) tv
    write(101,'(F8.2,1X,F6.4,1X,F7.4,1X,F6.3,1X,F5.3,1X,F5.0,1X,F7.2,1X,F7.2,1X,F5.0,1X,F6.3,1X,F4.1)') tv
  else
    write(101,'(A)') trim(tvline)
  end if
  write(2,*) '--------------------------------------------------'
  write(6,*) '---------------------------------------------------'
  write(6,*) 'HARLIN1 DONE.'
  write(6,*) '---------------------------------------------------'
end program summary_lines
