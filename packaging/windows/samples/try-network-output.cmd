@echo off
rem Try the network output: the sample script run by the reference host, a 32-bit program, so
rem that it uses the 32-bit network plug-in the setup registered. The window stays open at the
rem end until a key is pressed.
setlocal
title Try the network output
echo Try the network output
echo ======================
echo.
"%~dp0dmxhost.exe" run Scenara.clsOutputDriver "%~dp0try-network-output.script"
if not errorlevel 1 goto done
echo.
echo The network plug-in could not be started: it is not registered for 32-bit
echo programs. Run the setup of the DMX output plug-ins again. With a zip, register
echo the 32-bit Scenara.out.dll with regsvr32, as the user guide says.
:done
echo.
pause
