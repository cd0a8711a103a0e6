! Reference for the error reporters' and file prompts' console lines
! (errors_test); `./error_lines | cat -A` shows the exact bytes.
program error_lines
  character*99 nm
  print *, 'ERROR:::', 'pORVinit/dbedgl end of infile error =>header/format/dim mismatch, iINPUTENDcheck:', 887
  print *, 'ERROR:::', 'msg  ', 887, -5
  print *, 'ERROR:::', 'msg'
  nm = 'my file.txt'
  print *, 'enter name of ', 'ruNparm list'
  print *, 'about to open: ', nm
  print *, nm, ' is open as unformatted'
end program
