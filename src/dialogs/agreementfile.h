// The "LicenseAgreed" settings file: the settings-file header followed by the
// text "true" without a line end.
#pragma once
#include <string>

// 1 when the bytes carry this version's header and the next text line is "true".
int agreementRecordedFromBytes(const std::string& bytes);
// 1 when the file opens and its bytes record the agreement.
int agreementRecorded(const std::string& path);
// The bytes of an agreement file.
std::string agreementFileBytes();
// Writes the agreement file, replacing an old one in one step; returns 1 on success.
int writeAgreementFile(const std::string& path);
