; The peer of the benchmark: an NSIS installer that puts the same twelve files
; of payload/pack into the same two folders as ours, for the current user.
;
; It has one page, the install-files page, so it starts copying as soon as it
; starts, with no click: the window shows the status line and the progress
; bar. AutoCloseWindow false keeps the page open afterwards, titled
; "... Setup: Completed" with its Close button: that title is its finished
; view, as "Finished!" is ours.
;
; Started with /S (the bench's silent rows), it shows no page and runs the
; section alone, into the same folders: NSIS allows /S unless a script says
; otherwise (SilentInstall normal is its default), so nothing here is added
; for it.
;
; Built by run.sh with makensis -DPACK=<payload/pack> -DOUT=<exe> and
; -XTarget amd64-unicode or x86-unicode; compression is NSIS's default
; (zlib, each file on its own).

Unicode true
Name "Tavrin Memories"
OutFile "${OUT}"
RequestExecutionLevel user
AutoCloseWindow false
ShowInstDetails hide
InstallDir "$APPDATA\Quorvel"

Page instfiles

Section "Pack"
  SetShellVarContext current
  ; The lines of CONTENTS.txt in its order: five skins, then seven sounds.
  SetOutPath "$APPDATA\Quorvel\skins"
  File "${PACK}/{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip"
  File "${PACK}/{2d02ffee-c944-41a7-8ba8-b044fcce4a2f}.zip"
  File "${PACK}/{947455a0-ac17-410d-be8c-576ded00416f}.zip"
  File "${PACK}/{abbcfaf7-004b-47c9-8f75-79f5d98b124f}.zip"
  File "${PACK}/{bcb57100-a503-480b-92a1-2b94db0f8751}.zip"
  SetOutPath "$APPDATA\Quorvel\sounds"
  File "${PACK}/Arrival-Chime-for-New-Voice-Msg.mp3"
  File "${PACK}/Blip-Blip-Recording-Starts-in-3-Secs.mp3"
  File "${PACK}/Cheerful-Spoken-Greeting-Welcome-to-Quorvel.mp3"
  File "${PACK}/Message-Delivered-Whoosh-Upward-Sweep-2.mp3"
  File "${PACK}/Message-Delivered-Whoosh-Upward-Sweep.mp3"
  File "${PACK}/Wastebasket-Paper-Toss-2.mp3"
  File "${PACK}/Wastebasket-Paper-Toss.mp3"
SectionEnd
