' Both plug-ins driven by Wine's own script host, an automation client nobody here wrote:
' creation by programmatic identifier, every member by name with literals and with variables,
' the errors' numbers and texts, and the settings in the registry after Term.
'
' cscript plugins.vbs APPLICATION RECEIVER [REPORT]: APPLICATION is the host title to use (its
' settings are written first), RECEIVER the address the network plug-in sends its frames to.
' Prints one line per check, and writes them to the file REPORT too when given (a script host
' started on a desktop of its own has no console to print to); the exit code is the number of
' failed checks. Each plug-in's Configure shows its dialog, which somebody else must close.
Option Explicit
On Error Resume Next

Const SETTINGS = "HKCU\Software\VB and VBA Program Settings\"
Dim shell, failures, application, receiver, report
Set shell = CreateObject("WScript.Shell")
failures = 0
application = WScript.Arguments(0)
receiver = WScript.Arguments(1)
Set report = Nothing
If WScript.Arguments.Count > 2 Then
  Set report = CreateObject("Scripting.FileSystemObject").CreateTextFile(WScript.Arguments(2), True)
End If

Sub Say(line)
  WScript.Echo line
  If Not report Is Nothing Then report.WriteLine line
End Sub

Sub Check(name, condition, detail)
  If condition Then
    Say "ok " & name
  Else
    Say "FAIL " & name & ": " & detail
    failures = failures + 1
  End If
End Sub

' The call before this ended with runtime error NUMBER and DESCRIPTION from SOURCE.
Sub CheckError(name, number, description, source)
  Check name, Err.Number = number And Err.Description = description And Err.Source = source, _
        "error " & Err.Number & " """ & Err.Description & """ from """ & Err.Source & """"
  Err.Clear
End Sub

Sub CheckNoError(name)
  Check name & " succeeds", Err.Number = 0, "error " & Err.Number & " " & Err.Description
  Err.Clear
End Sub

Function Setting(section, key)
  Err.Clear
  Setting = shell.RegRead(SETTINGS & application & "\" & section & "\" & key)
  If Err.Number <> 0 Then Setting = "<missing>"
  Err.Clear
End Function

' A failing call of another object, here a missing file, reports its own error: what it says
' alone is what it must say after a plug-in's failure too.
Dim files, missingNumber, missingDescription, missingSource
Set files = CreateObject("Scripting.FileSystemObject")
Err.Clear
files.GetFile "C:\dmx-no-such-folder\no-such-file.txt"
missingNumber = Err.Number : missingDescription = Err.Description : missingSource = Err.Source
Err.Clear
Check "a missing file alone is path not found", missingNumber = 76, _
      "error " & missingNumber & " """ & missingDescription & """"

Sub CheckNextErrorIsItsOwn(name)
  On Error Resume Next
  Err.Clear
  files.GetFile "C:\dmx-no-such-folder\no-such-file.txt"
  CheckError "a missing file " & name, missingNumber, missingDescription, missingSource
End Sub

Dim net, card, result, channel, value, title, file

' ---- Scenara.out ----
shell.RegWrite SETTINGS & application & "\Plugins\Scenara.out\RemoteHost", receiver, "REG_SZ"
Set net = CreateObject("Scenara.clsOutputDriver")
CheckNoError "CreateObject Scenara.clsOutputDriver"
Check "Scenara PluginName before Init", net.PluginName = "Scenara Interface", net.PluginName
result = net.Init(application, "Scenara.out")
CheckNoError "Scenara Init with literals"
Check "Scenara Init answers False", result = False, result
title = application : file = "Scenara.out"
result = net.Init(title, file)
CheckNoError "Scenara Init with variables"
Check "Scenara Init leaves its variables", title = application And file = "Scenara.out", title
result = net.Enable
CheckNoError "Scenara Enable"
Check "Scenara Enable answers False", result = False, result
result = net.SetChannel(1, 255)
Check "Scenara SetChannel with literals sends", result = True And Err.Number = 0, result
channel = 2 : value = 128
result = net.SetChannel(channel, value)
Check "Scenara SetChannel with variables sends", result = True And Err.Number = 0, result
Check "Scenara SetChannel leaves its variables", channel = 2 And value = 128, channel & " " & value
channel = 600
result = net.SetChannel(channel, 300)
CheckError "Scenara channel 600 (value 300)", 9, "Subscript out of range", "Scenara"
value = 256
result = net.SetChannel(1, value)
CheckError "Scenara value 256", 6, "Overflow", "Scenara"
result = net.PluginName
CheckNextErrorIsItsOwn "after Scenara's overflow"
result = net.SetChannel("one", 1)
Check "Scenara text channel is a type mismatch", Err.Number = 13, Err.Number & " " & Err.Description
Err.Clear
result = net.NoSuchMember
Check "Scenara unknown member", Err.Number = 438, Err.Number & " " & Err.Description
Err.Clear
result = net.Configure
CheckNoError "Scenara Configure"
Check "Scenara Configure answers False", result = False, result
result = net.Disable
CheckNoError "Scenara Disable"
Check "Scenara Disable answers True", result = True, result
result = net.SetChannel(3, 1)
Check "Scenara SetChannel while disabled sends nothing", result = False And Err.Number = 0, result
result = net.Term
CheckNoError "Scenara Term"
Check "Scenara RemoteHost after Term", Setting("Plugins\Scenara.out", "RemoteHost") = receiver, _
      Setting("Plugins\Scenara.out", "RemoteHost")
Set net = Nothing

' ---- Veltrano.out ----
' Interface type 7 opens nothing, so Enable shows no message box.
shell.RegWrite SETTINGS & application & "\Plugins\Veltrano.out\CardType", "7", "REG_SZ"
shell.RegWrite SETTINGS & application & "\Plugins\Veltrano.out\ParPort", "-5", "REG_SZ"
Set card = CreateObject("Veltrano.clsOutputDriver")
CheckNoError "CreateObject Veltrano.clsOutputDriver"
Check "Veltrano PluginName before Init", card.PluginName = "Veltrano Universaltreiber", card.PluginName
title = application : file = "Veltrano.out"
result = card.Init(title, file)
CheckNoError "Veltrano Init with variables"
result = card.Init(application, "Veltrano.out")
CheckNoError "Veltrano Init with literals"
result = card.Enable
CheckNoError "Veltrano Enable"
Check "Veltrano Enable answers False", result = False, result
result = card.SetChannel(1, 255)
Check "Veltrano SetChannel answers False", result = False And Err.Number = 0, result
channel = 513 : value = 10
result = card.SetChannel(channel, value)
Check "Veltrano channel 513 is ignored", result = False And Err.Number = 0, Err.Number
channel = 0 : value = 300
result = card.SetChannel(channel, value)
CheckError "Veltrano channel 0, value 300", 6, "Overflow", "Veltrano"
result = card.SetChannel(1, 256)
Err.Clear
result = card.PluginName
CheckNextErrorIsItsOwn "after Veltrano's overflow"
result = card.Configure
CheckNoError "Veltrano Configure"
result = card.Disable
Check "Veltrano Disable answers True", result = True And Err.Number = 0, result
result = card.Term
CheckNoError "Veltrano Term"
Check "Veltrano CardType after Term", Setting("Plugins\Veltrano.out", "CardType") = "7", _
      Setting("Plugins\Veltrano.out", "CardType")
Check "Veltrano ParPort after Term", Setting("Plugins\Veltrano.out", "ParPort") = "-5", _
      Setting("Plugins\Veltrano.out", "ParPort")
Check "Veltrano ParPortWait after Term", Setting("Plugins\Veltrano.out", "ParPortWait") = "50", _
      Setting("Plugins\Veltrano.out", "ParPortWait")

' A stored setting that is not a number fails Init with a type mismatch.
shell.RegWrite SETTINGS & application & " broken\Plugins\Veltrano.out\ParPort", "letters", "REG_SZ"
result = card.Init(application & " broken", "Veltrano.out")
CheckError "Veltrano Init with ParPort letters", 13, "Type mismatch", "Veltrano"
Set card = Nothing

' Names the registry cannot hold as they are: Init reads the defaults, Term fails with error 5
' and writes nothing, not even onto the key a name cut at its NUL would reach.
Function SettingOf(title, section, key)
  On Error Resume Next
  Err.Clear
  SettingOf = shell.RegRead(SETTINGS & title & "\" & section & "\" & key)
  If Err.Number <> 0 Then SettingOf = "<missing>"
  Err.Clear
End Function

Function TopSetting(title, key)
  On Error Resume Next
  Err.Clear
  TopSetting = shell.RegRead(SETTINGS & title & "\" & key)
  If Err.Number <> 0 Then TopSetting = "<missing>"
  Err.Clear
End Function

Set card = CreateObject("Veltrano.clsOutputDriver")
result = card.Term
Check "Veltrano Term before Init fails with 5", Err.Number = 5, Err.Number & " " & Err.Description
Err.Clear
result = card.Init(application & "\NulHost" & Chr(0) & "B", "X.out")
CheckNoError "Veltrano Init with a NUL in the title"
result = card.Term
Check "Veltrano Term with a NUL in the title fails with 5", Err.Number = 5, Err.Number
Err.Clear
Check "nothing is written where the title is cut", _
      TopSetting(application & "\NulHost", "CardType") = "<missing>", _
      TopSetting(application & "\NulHost", "CardType")
result = card.Init(application & "\NulHost", "Y" & Chr(0) & ".out")
result = card.Term
Check "Veltrano Term with a NUL in the file name fails with 5", Err.Number = 5, Err.Number
Err.Clear
Check "nothing is written where the file name is cut", _
      SettingOf(application & "\NulHost", "Plugins\Y", "CardType") = "<missing>", _
      SettingOf(application & "\NulHost", "Plugins\Y", "CardType")

Set card = Nothing

Say "done " & failures
If Not report Is Nothing Then report.Close
WScript.Quit failures
