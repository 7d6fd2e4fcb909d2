/*
 * Maps a failure number to its standard description. Any number outside the known list gets the
 * general application-defined text.
 */
#include "platform/system/Failure.h"

Failure makeFailure(int number)
{
    using namespace FailureNumber;
    const char* text = "Application-defined or object-defined error";
    switch (number) {
    case OutOfMemory: text = "Out of memory"; break;
    case BadFileName: text = "Bad file name or number"; break;
    case FileNotFound: text = "File not found"; break;
    case DeviceIO: text = "Device I/O error"; break;
    case DiskFull: text = "Disk full"; break;
    case PermissionDenied: text = "Permission denied"; break;
    case PathFileAccess: text = "Path/File access error"; break;
    case PathNotFound: text = "Path not found"; break;
    case Cancel: text = "Cancel was selected."; break;
    }
    // The help file stays empty and the help context 0. All the texts are ASCII, so reading them
    // as Latin-1 is exact.
    return Failure{number, QString::fromLatin1(text), {}, 0};
}
