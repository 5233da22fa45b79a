@echo off
rem Watch the network output: the receiver shows every frame that reaches this PC on UDP port
rem 3333, as the network plug-in sends them, until the window is closed or Ctrl+C is pressed.
rem When it cannot listen (another program has the port), the window stays open to say so.
setlocal
title Watch the network output
"%~dp0dmxmon.exe" listen --port 3333
if errorlevel 1 pause
