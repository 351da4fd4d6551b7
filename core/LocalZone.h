#pragma once
// The local time zone, named once for the run. With TZ unset, the C library checks the zone
// file again (a file-system call) every time a local time is made; reading a list of 20,000
// answer times made that a third of the load. ":/etc/localtime" is the same zone, read once
// (a change of the machine's zone is seen at the next start). Called before any thread
// starts; a TZ the user set is kept.

namespace LocalZone {
void pinForRun();
}
