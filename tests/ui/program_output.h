// What a program the window's tests run writes: hensai-cli's output, to
// hold the window to, or a PDF tool's reading of a saved file.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The standard output of `program` run with `arguments`, read as UTF-8.
inline QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString Cli(const QStringList& options) { return Run(HENSAI_CLI, options); }
