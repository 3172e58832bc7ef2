#pragma once
// Writes one record into an archive file by opening it, storing the record
// under `key` (mode 0) and closing it again; the status of the open or of
// the write.
#include <QString>

#include <string>

#include "archive/Archives.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

namespace admintest {

template <class R>
VmxStatus PutRecord(const QString& fileName, const std::string& key, const R& record)
{
    VmxHandle h = 0;
    VmxStatus s = VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword);
    if (s != VmxStat::Ok) return s;
    s = VmxPut(h, key, record, VmxMode::Store);
    VmxClose(h);
    return s;
}

}  // namespace admintest
