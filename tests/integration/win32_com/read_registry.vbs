' Reads registry values for a test, in one process: each line of the file named by the first
' argument is KEY|NAME (an empty NAME is the key's default value); each answer line is
' KEY|NAME|VALUE, or KEY|NAME followed by |<missing> when there is no such value.
Option Explicit
On Error Resume Next
Dim shell, files, list, line, parts, value
Set shell = CreateObject("WScript.Shell")
Set files = CreateObject("Scripting.FileSystemObject")
Set list = files.OpenTextFile(WScript.Arguments(0), 1)
Do While Not list.AtEndOfStream
  line = list.ReadLine
  parts = Split(line, "|")
  Err.Clear
  If parts(1) = "" Then
    value = shell.RegRead(parts(0) & "\")
  Else
    value = shell.RegRead(parts(0) & "\" & parts(1))
  End If
  If Err.Number <> 0 Then
    WScript.Echo line & "|<missing>"
  Else
    WScript.Echo line & "|" & value
  End If
Loop
list.Close
WScript.Quit 0
