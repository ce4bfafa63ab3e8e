/*
 * Writes the memory figures and then the system version into the log as two sections.
 */
#include "frame/qim_sysreport.h"

#include "foundation/qim_log.h"
#include "platform/system/qim_sysinfo.h"

void WriteSystemReport(CLog &log)
{
    log.WriteSection("RAM Statistics");
    qim::platform::MemoryStatus memory;
    qim::platform::QueryMemoryStatus(memory); // zeros when nothing can be read
    // 1024000, not 1048576: the report has always used this divisor.
    log.WriteLine("Free RAM Memory  : %.3f MB", static_cast<double>(memory.availableBytes) / 1024000.0);
    log.WriteLine("Total RAM Memory : %.3f MB", static_cast<double>(memory.totalBytes) / 1024000.0);
    log.WriteLine("Memory usage = %d percent", memory.loadPercent);

    log.WriteSection("Windows version");
    qim::platform::VersionInfo version;
    // When the version cannot be queried, the version section keeps its heading with no line under
    // it.
    if (!qim::platform::QueryVersion(version))
        return;
    log.WriteLine("%s (Build %d)", version.text.c_str(), version.build);
}
