#pragma once
// The system report that opens the configuration log: memory statistics and the system version.

class CLog;

void WriteSystemReport(CLog &log);
