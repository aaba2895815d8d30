#pragma once

// How data flows through Brelvanto
// --------------------------------
// Start reading here. Two front doors, the desktop program (src/windows) and the command-line
// companion brelvanto-build (src/cli), gather the operator's choices into one TBuildSettings
// (BuildSettings.h: where mail goes, which visitor fields must be filled, the subject prefix,
// the protections, the delivery settings and the form's style), or read them from a form file
// (FormFile.h over Json.h and Utf8.h), and call RunBuild below, each handing itself over as
// the TBuildHost (BuildHost.h) the build reaches them through. RunBuild then:
//   1. clears the snippet view,
//   2. runs CheckBuildSettings; a refusal is shown through the host and ends the build,
//   3. asks the host for the script's path (a cancel ends on the result tab),
//   4. writes the form snippet (FormSnippet.h, or AccessibleForm.h in the modern style) from
//      the settings and the path's file name and hands it to the host to show,
//   5. writes the mail server's credentials file when the script logs in to one
//      (SmtpCredentials.h), then assembles the PHP mail handler (MailScript.h) and writes it
//      with SaveScriptFile (ScriptFile.h over WholeFile.h); each file is replaced whole or
//      not at all, and a failure throws TFileError (FileError.h),
//   6. brings the result tab forward, where UploadAdvice.h tells what goes where.
// BuildMailScript is the outline of the script, one call per part in output order; the parts
// live in the unit they belong to: the text functions, fields and mail in MailScript.cpp, the
// bot trap, same-site check (SiteAddress.h) and hourly limit in Protection.h, the sender, kept
// copy and send in Delivery.h with the SMTP client in SmtpClient.h, the confirmation and
// error pages in ErrorPage.h and AccessiblePages.h; FieldCaps.h holds the caps both the script
// and the form go by. Both outputs are TTextLines (TextLines.h), and every value the operator
// typed reaches them through Escaping.h only.
//
// The windows: Main.h (TForm1, the main window and its Build), MultiEmails.h (TForm2,
// "Manage emails" and its recipient list), MailServer.h (the mail server dialog), SavedNote.h
// (what the result tab says after a save), TrialWindow.h ("Try the form"), Startup.h and
// Application.h (start-up, the error box), Dialogs.h (message, input, save and open boxes,
// with ScriptedDialogs.h standing in for a person in tests), PageControl.h, SingleLine.h,
// BuddyClick.h and WindowLook.h (how the controls behave and look).
// The companion: CommandLine.h (its options), RecipientsFile.h (a --recipients file),
// PasswordFile.h (--smtp-password-file), SameFile.h (two paths naming one file), TrialRun.h
// (--try) and CommandLineHost.h (its TBuildHost).
// The trial (src/trial, Qt Core, used by both): Trial.h runs a built form on this computer
// with PHP's built-in server (PhpInterpreter.h), MailCatcher.h catches the mail it sends, and
// CaughtMail.h decodes it as a mail client would.

#include "BuildSettings.h"

namespace brelvanto {

class TBuildHost;

// One whole build, as the Build button runs it. A TFileError from saving the script passes
// out to the caller, after the new snippet has been shown.
void RunBuild(const TBuildSettings& Settings, TBuildHost& Host);

} // namespace brelvanto
