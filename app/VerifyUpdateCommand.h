#pragma once

namespace zelvo {

// "zelvo --verify-update ARCHIVE [VERSION]": checks an update archive and its signature file
// ARCHIVE.sig with the checks the installer runs before anything moves, against this build's
// release key. VERSION defaults to the version word of the archive's file name. Prints the outcome
// and returns 0 when the archive would be installed, 1 when it would be refused, 2 on bad usage.
// Needs no display: it runs before the application object exists.
bool IsVerifyUpdateCommand(int argc, char** argv);
int VerifyUpdateCommand(int argc, char** argv);

} // namespace zelvo
