#pragma once

namespace kesp::cli {

// The usage text of kesp-cli, shared by the program and the one it hands commands to.
inline constexpr const char kUsage[] =
    "Употреба:\n"
    "  kesp-cli db build ФАЙЛ [--data ПАПКА]   нов файл с доставяните данни\n"
    "  kesp-cli db upgrade ФАЙЛ                обновяване на съществуващ файл\n"
    "  kesp-cli check ФАЙЛ КОД                 нарушените правила на декларацията\n"
    "                                          (за уведомление: неизпълнените проверки)\n"
    "  kesp-cli check ФАЙЛ (--all | --year Г | КОД КОД…)\n"
    "                                          проверка на много документи: ред\n"
    "                                          „код<TAB>резултат“ за всеки и броят накрая\n"
    "                                          (0 всички готови, 1 има отказани, 2 не може)\n"
    "  kesp-cli diff ФАЙЛ КОД1 КОД2 [--force]  какво се е променило от декларация КОД1\n"
    "                                          до КОД2 (0: може да се подаде уведомление)\n"
    "  kesp-cli db backup ФАЙЛ КОПИЕ           копие, докато програмата работи\n"
    "  kesp-cli db copy ОТ КЪМ [--append]      документите, регистрите и текстовете от\n"
    "                                          една база от данни в друга\n"
    "  kesp-cli sign ФАЙЛ… (--p12 P12 | --token ЕТИКЕТ [--cert ИД] [--final-try])\n"
    "                [--pin-file Ф] [--module SO]  подписване с УЕП в ФАЙЛ.p7m; няколко\n"
    "                                          файла с един ПИН: ред „файл<TAB>резултат“\n"
    "  kesp-cli sign --list [--token ЕТИКЕТ] [--module SO]  сертификатите на токените\n"
    "  kesp-cli verify ФАЙЛ.p7m [--CAfile PEM]  проверка на подписан файл (0 валиден,\n"
    "                                          3 без доверен корен, 1 невалиден)\n"

    "  kesp-cli xml export|import …            XML файл на документ\n"
    "  kesp-cli xml export ФАЙЛ (--all | --year Г | КОД КОД…) ПАПКА\n"
    "                [--existing number|skip|overwrite]  XML файлове на много документи\n"
    "  kesp-cli pdf ФАЙЛ КОД ИЗХОД.pdf [--working]\n"
    "  kesp-cli pdf --blank declaration|notification ИЗХОД.pdf\n"
    "Вместо ФАЙЛ на базата от данни може да стои база от данни на сървър PostgreSQL:\n"
    "  postgresql://СЪРВЪР[:ПОРТ]/БАЗА[?user=ПОТРЕБИТЕЛ] или service=ИМЕ (от pg_service.conf);\n"
    "  паролата идва от ~/.pgpass или от файла на услугата, програмата не я пази.\n";

} // namespace kesp::cli
