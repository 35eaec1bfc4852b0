#pragma once

namespace kesp::app {

// What the first window needs from the system and takes as long to read as that window
// takes to build: the fonts (fontconfig's configuration, then Qt's list of them) and the
// Bulgarian collation the lists sort by. The second core reads them meanwhile; the first
// text measured waits for the fonts if they are not read yet.
class EarlyReading
{
public:
    // Starts reading what needs no application object. Returns argc, so that it can run
    // in the application's constructor before the base class is made.
    static int &start(int &argc);
    // The application object exists: the reading goes on to what needs it.
    static void applicationReady();
    // Waits for the reading; called before the application object goes.
    static void finish();
};

} // namespace kesp::app
