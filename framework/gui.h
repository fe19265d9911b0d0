/*
 * gui.h -- the gui game framework: everything a game sees.
 *
 * A game is five callbacks plus drawing calls. The framework owns the
 * program's entry point, the window, the frame loop, input, the drawing
 * library, the 24 x 39 bitmap font and sound. Write the five callbacks
 * below (an empty body is fine), link with the gui library, and that is
 * the whole program:
 *
 *     #include <gui.h>
 *     void gui_init(String* titulo, int* largura, int* altura)
 *         { *titulo = "Hello"; *largura = 640; *altura = 480; }
 *     void gui_tecla(String tecla, int soltou) {}
 *     void gui_mouse(int x, int y, int botao, int soltou) {}
 *     void gui_tique(double dt) {}
 *     void gui_desenhar() { tela_texto(10, 10, "Hello", 1, 1, 1); }
 *
 * The header is C as well as C++: a game may be written in either.
 * gui_ajuda.h, installed beside it, is an optional set of helpers built on
 * these calls alone (held keys, centred text, UTF-8 to Latin-1, sound
 * names, the executable's folder, fixed-step physics).
 *
 * The frame loop. Once start-up is done, every frame runs, in this order:
 *   1. every pending input event, each passed on at once: gui_tecla for a
 *      key or a game controller's button, gui_mouse for the left or right
 *      button, gui_quit for a close request of the window;
 *   2. gui_tique(dt), with dt the seconds since the previous frame;
 *   3. the window is cleared to opaque black, then gui_desenhar();
 *   4. the picture is presented (paced by the display's refresh) and the
 *      loop sleeps 1 ms.
 * The loop ends before the next frame once gui_quit has been called, so a
 * close request still gets one more gui_tique and gui_desenhar. All
 * callbacks run on one thread, one at a time, never from inside another.
 *
 * Conventions. Coordinates are window pixels, origin top-left, y down.
 * Colours are three doubles r, g, b from 0.0 to 1.0; each channel becomes
 * the low 8 bits of 255 * value truncated (1.0 -> 255, 0.5 -> 127, 1.5 ->
 * 126, -0.5 -> 129; NaN or a product beyond 32 bits -> 0). All drawing is
 * opaque: a shape replaces the pixels under it. Coordinates and sizes are
 * passed on as 16-bit signed values, so they wrap beyond -32768..32767.
 * Text is single bytes in ISO 8859-1 (Latin-1): see tela_texto.
 *
 * Start-up failures print one line on standard output and end the program
 * with status 1; a normal end has status 0. Command-line arguments are
 * ignored. The audio device is opened at start-up even for a silent game,
 * so a machine with no sound card stops every game there with
 * "SDL_mixer Error: ..."; run it with SDL_AUDIODRIVER=dummy (silence) on
 * such machines and in CI.
 */
#ifndef GUI_H
#define GUI_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------ */

/* The framework's version, the one of its packages and its CMake package
 * (find_package(gui 1.0)), to be tested at compile time:
 *     #if GUI_VERSAO >= 10100    (1.1.0 or later)
 * A new major version may change these calls; a minor one only adds. */
#define GUI_VERSAO_MAIOR 1
#define GUI_VERSAO_MENOR 0
#define GUI_VERSAO_REVISAO 0
/* All three as one comparable number: major * 10000 + minor * 100 + revision. */
#define GUI_VERSAO (GUI_VERSAO_MAIOR * 10000 + GUI_VERSAO_MENOR * 100 + GUI_VERSAO_REVISAO)
/* The same as text, "1.0.0". */
#define GUI_VERSAO_TEXTO \
    GUI_VERSAO_LITERAL(GUI_VERSAO_MAIOR) "." GUI_VERSAO_LITERAL(GUI_VERSAO_MENOR) "." \
    GUI_VERSAO_LITERAL(GUI_VERSAO_REVISAO)
#define GUI_VERSAO_LITERAL(n) GUI_VERSAO_LITERAL_(n)  /* a number's digits as a literal */
#define GUI_VERSAO_LITERAL_(n) #n

/* A read-only, zero-terminated text. */
typedef const char* String;

/* ---- Callbacks the game defines (all five, each called by the framework) */

/* Once, at start-up, before the window exists: store the window's title
 * (text that stays valid until the window is open), width and height in
 * pixels, and set up the game. Sounds may be played here; drawing not. */
void gui_init(String* titulo, int* largura, int* altura);

/* Every key press (auto-repeats included, soltou 0) and release (soltou 1).
 * tecla is the key's name, such as "Space", "A" or "Left", after the
 * prefixes "Ctrl-", "Alt-", "Shift-" (in that order) for the modifiers
 * held. The text is overwritten by the next key event: copy it to keep it.
 *
 * Names (SDL's; letters and punctuation follow the keyboard layout):
 *   "A" .. "Z" (capitals, Shift or not), "0" .. "9", "F1" .. "F12",
 *   "Space" "Return" "Escape" "Backspace" "Tab" "Delete" "Insert",
 *   "Left" "Right" "Up" "Down" "Home" "End" "PageUp" "PageDown",
 *   "Left Shift" "Right Shift" "Left Ctrl" "Right Ctrl" "Left Alt"
 *   "Right Alt" "Left GUI" "CapsLock" "Numlock",
 *   "Keypad Enter" "Keypad 0" .. "Keypad 9" (Num Lock on or off)
 *   "Keypad +" "Keypad -" "Keypad *" "Keypad /" "Keypad .", and
 *   "-" "=" "," "." "/" ";" "'" "[" "]" "\\" "`" for the keys that print
 *   them (Shift-1 is "Shift-1").
 *
 * The prefixes come from the modifiers held at that event, so a held key
 * can change name between press and release:
 *   - hold Left, press Shift, release Left: the release is "Shift-Left"
 *     (soltou 1); code that waits for "Left" keeps moving;
 *   - a modifier key counts itself on press only: Left Ctrl arrives as
 *     "Ctrl-Left Ctrl" then "Left Ctrl" (and "Shift-Left Shift", ...);
 *   - a held key repeats as more presses with the same name, no release
 *     between them.
 * Compare the name after the prefixes for held keys (gui_ajuda.h does).
 * On X11, SDL's own rules pass straight through: a release followed within
 * about 2 ms by a press of the same key is dropped as an auto-repeat, and
 * keys held when the window loses the focus get a release then.
 *
 * Game controllers come through here too, with names no key has (SDL's key
 * names never begin with "Pad "). Every pad SDL knows is read in one
 * standard layout (SDL's own database; a player maps any other with a
 * line of SDL_GAMECONTROLLERCONFIG in the environment):
 *   "Pad A" "Pad B" "Pad X" "Pad Y" (the face buttons where an Xbox
 *   pad has them: A bottom, B right, X left, Y top; SDL maps a Nintendo
 *   pad by its labels instead), "Pad Back" "Pad Guide" "Pad Start",
 *   "Pad LeftStick" "Pad RightStick" (the sticks pressed in),
 *   "Pad LeftShoulder" "Pad RightShoulder",
 *   "Pad Up" "Pad Down" "Pad Left" "Pad Right" (the D-pad and the left
 *   stick, one name for both: held while either holds it),
 *   "Pad LT" "Pad RT" (the triggers).
 * Rules for them:
 *   - a press (soltou 0) and one release (soltou 1), never a repeat, and
 *     no "Ctrl-", "Alt-" or "Shift-" prefix whatever the keyboard holds;
 *   - the stick holds a direction from half way out on, and lets it go
 *     back within a quarter (the dead zone); in between it stays as it
 *     was, so a stick resting near the edge does not flicker. Up and Down
 *     go with Left and Right independently: a diagonal holds two names.
 *     The triggers press and let go at the same half and quarter;
 *   - the right stick's movement and any extra button are not reported;
 *   - up to four pads at once: the first connected is "Pad ...", the
 *     others "Pad2 ...", "Pad3 ...", "Pad4 ..."; a fifth waits, silent,
 *     until one of them goes. A pad keeps its number while connected; a
 *     pad plugged in (or waiting) takes the lowest free one. Pads present at start-up are numbered in SDL's
 *     order. For two players: player one "Pad ", player two "Pad2 ";
 *   - a pad connected or removed while the game runs works at once or
 *     stops cleanly: on removal each of its names still held gets its
 *     release. Connecting one calls nothing;
 *   - SDL's own rules pass through: a pad's presses reach only a window
 *     with the focus (SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 lifts that),
 *     and a Guide release is held back until 250 ms after its press.
 * A game that ignores these names behaves as if no pad were there;
 * gui_ajuda.h's held keys follow them like any key. */
void gui_tecla(String tecla, int soltou);

/* Left (botao 0) or right (botao 1) mouse button at window pixel (x, y):
 * soltou 0 for a press and for every motion while the button is held
 * (left wins when both are), the click count for a release (2 completes
 * a double click). Other buttons and the wheel are not reported. A drag
 * goes on past the window's edge, so x and y can lie outside the window,
 * negative included. */
void gui_mouse(int x, int y, int botao, int soltou);

/* Once per frame, after input and before drawing: advance the game by dt
 * seconds (whole milliseconds, 0 is possible, a stall gives one long dt).
 * Nothing drawn here is seen. */
void gui_tique(double dt);

/* Once per frame, onto a window just cleared to black: draw the whole
 * frame. Only what is drawn here is seen; later calls paint over earlier. */
void gui_desenhar(void);

/* ---- Drawing calls (visible only from gui_desenhar) ------------------- */

/* Filled box with corners (x, y) and (x + larg, y + alt), both included:
 * |larg| + 1 by |alt| + 1 pixels; negative sizes extend left or up. */
void tela_ret(int x, int y, int larg, int alt, double r, double g, double b);

/* Filled ellipse centred on (x, y) with semi-axes rx and ry, at most 2rx + 1
 * by 2ry + 1 pixels, one span per row as SDL2_gfx fills it; a radius of 0
 * gives a line, both 0 the pixel (x, y), a negative one nothing. */
void tela_elipse(int x, int y, int rx, int ry, double r, double g, double b);

/* Filled circle: tela_elipse with both semi-axes raio. */
void tela_circ(int x, int y, int raio, double r, double g, double b);

/* Filled triangle with the three vertices, all three painted; nothing when
 * they share one y. */
void tela_triang(int x1, int y1, int x2, int y2, int x3, int y3,
                 double r, double g, double b);

/* Text in the 24 x 39 font, first cell's top-left at (x, y), 24 pixels per
 * byte, so n bytes are 24n pixels wide. Every byte is a glyph (no line
 * breaks); the background is left as it was; text past the window's edge
 * is cut off, however long (the pen never wraps back over the start); a
 * null txt draws nothing. The bytes are Latin-1, not UTF-8:
 * a c-cedilla typed in a UTF-8 source is stored as its two UTF-8 bytes,
 * "\xc3\xa7", and draws as two glyphs (A-tilde, section sign). Write the
 * Latin-1 code, "\xe7", or compile with -fexec-charset=ISO-8859-1 so that
 * literals are stored in Latin-1, or convert with gui_ajuda.h. */
void tela_texto(int x, int y, String txt, double r, double g, double b);

/* One character of the font, cell's top-left at (x, y). Byte codes (a char
 * of 128 or more is negative): 0 a dotted outline, 1 to 31 line-drawing
 * symbols, 32 to 126 ASCII, 127 to 160 blank, 161 to 255 the Latin-1
 * characters from the inverted exclamation mark to y with diaeresis. */
void tela_letra(int x, int y, char c, double r, double g, double b);

/* ---- Sound --------------------------------------------------------------- */

/* Play a WAV file once, mixed over whatever sounds (8 at a time at most).
 * The file is loaded on the first call with this address and kept: pass
 * text that stays put, such as a literal. At most 20 sounds per run. A
 * file that cannot be loaded plays nothing, takes no place and is tried
 * again at the next call: each such call prints one line. A null arqwav
 * does nothing.
 *
 * The cache is keyed by the text's address, never its content: a buffer
 * that held "a.wav" and then holds "b.wav" plays a.wav again, and a path
 * built anew each time (a std::string per frame) loads the file anew and
 * uses up the 20 entries. The path is opened as given, relative to the
 * working directory, not to the executable; the game never sees argv[0].
 * gui_ajuda.h gives one stable address per name and the executable's
 * folder. */
void som_tocar(String arqwav);

/* ---- Ending ------------------------------------------------------------- */

/* End the program after the current frame (status 0). Called from gui_init
 * it opens the window and ends without running a frame. */
void gui_quit(void);

#ifdef __cplusplus
}
#endif

#endif
