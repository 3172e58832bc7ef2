#pragma once
// The copy of an account's fields that CopyReadToWritePc makes from the
// shared read buffer to the write buffer (fields 1-25, the destination lists'
// entries 1-30), between records of the caller's own.
#include "archive/AccountRecord.h"

void CopyAccountFields(const AccountRecord& from, AccountRecord& to);
