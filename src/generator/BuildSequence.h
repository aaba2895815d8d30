#pragma once

// How data flows through Brelvanto
// --------------------------------
// Start reading here. Two front doors, the desktop program (src/windows) and the command-line
// companion brelvanto-build (src/cli), gather the operator's choices into one TBuildSettings
// (BuildSettings.h: where mail goes, which visitor fields must be filled, the subject prefix,
// the protections and the delivery settings) and call RunBuild below, each handing itself
// over as the TBuildHost (BuildHost.h) the build reaches them through. RunBuild then:
//   1. clears the snippet view,
//   2. runs CheckBuildSettings; a refusal is shown through the host and ends the build,
//   3. asks the host for the script's path (a cancel ends on the result tab),
//   4. writes the form snippet (FormSnippet.h) from the settings and the path's file name
//      and hands it to the host to show,
//   5. assembles the PHP mail handler (MailScript.h) and writes it with SaveScriptFile
//      (ScriptFile.h over WholeFile.h), which replaces the file whole or not at all and throws
//      TFileError (FileError.h) on failure,
//   6. brings the result tab forward.
// BuildMailScript is the outline of the script, one call per part in output order; the parts
// live in the unit they belong to: the text functions, fields and mail in MailScript.cpp, the
// bot trap, same-site check and hourly limit in Protection.h, the sender, kept copy and send
// in Delivery.h, the confirmation and error pages in ErrorPage.h. Both outputs are TTextLines
// (TextLines.h), and every value the operator typed reaches them through Escaping.h only.
//
// The windows: Main.h (TForm1, the main window and its Build), MultiEmails.h (TForm2,
// "Manage emails" and its recipient list), Startup.h and Application.h (start-up, the error
// box), Dialogs.h (message, input and save boxes, with ScriptedDialogs.h standing in for a
// person in tests), PageControl.h, SingleLine.h and WindowLook.h (the look of the controls).
// The companion: CommandLine.h (its options), RecipientsFile.h (a --recipients file) and
// CommandLineHost.h (its TBuildHost).

#include "BuildSettings.h"

namespace brelvanto {

class TBuildHost;

// One whole build, as the Build button runs it. A TFileError from saving the script passes
// out to the caller, after the new snippet has been shown.
void RunBuild(const TBuildSettings& Settings, TBuildHost& Host);

} // namespace brelvanto
