// Shared by the settings-related tests: every test starts without a settings object and without a
// settings file, so that what one test stores never leaks into another.
#pragma once

#include "framework/settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

class FreshSettings : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Where the native store keeps the program's settings on this platform.
    static QString settingsFilePath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/HVN/Zendiffo Orvo.conf");
    }

    // Drops the settings object (writing what it holds) and the file, as a program start would find it.
    static void reset()
    {
        delete settingsStore;
        settingsStore = nullptr;
        QFile::remove(settingsFilePath());
    }

    // Writes pending values and starts again from the file, as a later run of the program would.
    static void reopen()
    {
        delete settingsStore;
        settingsStore = nullptr;
    }
};
