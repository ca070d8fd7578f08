#include "BenchVerb.h"
#include "platform/foundation/FreedMemory.h"

#include <QCoreApplication>

#include <cstdio>

// quorvane-bench VERB ARGS...: runs one measurement and prints one line of
// figures ("key=value ..."). Not part of the product.
int main(int argc, char** argv)
{
    // The allocator as the program sets it up, so that figures match.
    platform::foundation::FreedMemory::configure();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const auto& all = bench::verbs();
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
