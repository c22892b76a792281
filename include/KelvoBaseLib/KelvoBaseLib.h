// KelvoBaseLib.h: every public header of the library.

#ifndef KELVOBASELIB_KELVOBASELIB_H_
#define KELVOBASELIB_KELVOBASELIB_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Memory.h>
#include <KelvoBaseLib/Result.h>

#endif  // KELVOBASELIB_KELVOBASELIB_H_
