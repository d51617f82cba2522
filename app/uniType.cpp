/*
 * Defines the global parameter record and the maker's web site constant.
 */
#include "uniType.h"

TSysParas SysParas;

const QString kMakerWebSite = QStringLiteral("https://www.velmor.example/");
