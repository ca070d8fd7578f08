#include "BenchVerb.h"
#include "platform/foundation/FreedMemory.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

// quorvane-bench VERB ARGS...: runs one measurement and prints one line of
// figures ("key=value ..."). Not part of the product.
int main(int argc, char** argv)
{
    // The allocator as the program sets it up, so that figures match.
    platform::foundation::FreedMemory::configure();
    const auto& all = bench::verbs();
    const auto named = argc > 1 ? all.find(QString::fromLocal8Bit(argv[1])) : all.end();
    std::unique_ptr<QCoreApplication> app;
    if (named != all.end() && named->second.widgets) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || all.find(args.first()) == all.end()) {
        std::fprintf(stderr, "usage: quorvane-bench VERB ARGS...\n");
        for (const auto& [name, verb] : all)
            std::fprintf(stderr, "  quorvane-bench %s %s\n", qUtf8Printable(name),
                qUtf8Printable(verb.usage));
        return 2;
    }
    const QString verb = args.takeFirst();
    return all.at(verb).run(args);
}
