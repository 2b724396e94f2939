#pragma once
// The source manager the data source's tests load it with: orv-twainhost's
// (tools/twainhost), which records every call the source makes into
// DSM_Entry.

#include "tools/twainhost/SourceManager.h"

namespace orv_test {

using FakeSourceManager = orv::twainhost::SourceManager;
using orv::twainhost::ClearSourceManagerCalls;
using orv::twainhost::SourceManagerCall;
using orv::twainhost::SourceManagerCalls;

}  // namespace orv_test
