// SPDX-License-Identifier: Apache-2.0
// KelvoBaseLib.h: every public header of the library.

#ifndef KELVOBASELIB_KELVOBASELIB_H_
#define KELVOBASELIB_KELVOBASELIB_H_

#include <KelvoBaseLib/DeviceParameter.h>
#include <KelvoBaseLib/DispatcherObject.h>
#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/ListVoidPtr.h>
#include <KelvoBaseLib/Lock.h>
#include <KelvoBaseLib/Memory.h>
#include <KelvoBaseLib/Ref.h>
#include <KelvoBaseLib/Result.h>
#include <KelvoBaseLib/ResultStd.h>
#include <KelvoBaseLib/Shareable.h>

#endif  // KELVOBASELIB_KELVOBASELIB_H_
