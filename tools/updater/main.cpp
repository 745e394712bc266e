/*
 * Parses the arguments and runs the job: exit code 0 for success, 1 for a failed update, 2 for bad
 * arguments, reported in the result file too once its path is known.
 */
#include "updaterjob.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UpdaterJob job;
    if (!job.parse(app.arguments().mid(1))) {
        QTextStream(stderr) << "TallomerUpdater: " << job.errorString() << '\n';
        if (!job.resultPath().isEmpty())
            job.writeResult(false, job.errorString());
        return 2;
    }
    return job.run();
}
