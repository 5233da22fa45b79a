@echo off
rem Try the interface output: the sample script run by the reference host, a 32-bit program, so
rem that it uses the 32-bit interface plug-in the setup registered. The window stays open at
rem the end until a key is pressed.
setlocal
title Try the interface output
echo Try the interface output
echo ========================
echo.
rem The plug-in's folder, where the interface maker's files go: win32 of the installation, or
rem the folder of an unpacked zip.
for %%I in ("%~dp0..\win32") do set "plugins=%%~fI"
if not exist "%plugins%\Veltrano.out.dll" for %%I in ("%~dp0..") do set "plugins=%%~fI"
echo The plug-in's folder: %plugins%
echo.
"%~dp0dmxhost.exe" run Veltrano.clsOutputDriver "%~dp0try-interface-output.script"
if not errorlevel 1 goto done
echo.
echo The interface plug-in could not be started: it is not registered for 32-bit
echo programs. Run the setup of the DMX output plug-ins again. With a zip, register
echo the 32-bit Veltrano.out.dll with regsvr32, as the user guide says.
:done
echo.
pause
