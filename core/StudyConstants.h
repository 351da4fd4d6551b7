#pragma once
// Text constants shared by the sources of studydesk.

#include <QString>

namespace StudyConstants {

// A picture reference inside question text: a file name in square brackets.
inline const QString ImageTagPattern = QStringLiteral("\\[[^(\\[)]*\\.(jpg|gif|png|JPG|GIF|PNG|bmp|BMP)\\]");

// Built-in defaults of keys that live in Config.ini.
inline const QString DefaultBankKey = QStringLiteral("Hq7#vR2kLm9$Tx4@Pz8!Wc3&Nb6");
inline const QString DefaultScramblerKey = QStringLiteral("QWMZRTKLPXNBVCDH");

// Config.ini keys of those settings.
inline const QString BankKeySetting = QStringLiteral("Data/BankKey");
inline const QString ScramblerKeySetting = QStringLiteral("Data/ScramblerKey");

// The repeating key of the text scrambler (Config.ini, built-in default above).
QString scramblerKey();

} // namespace StudyConstants
