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
 * The frame loop. Once start-up is done, every frame runs, in this order:
 *   1. every pending input event, each passed on at once: gui_tecla for a
 *      key, gui_mouse for the left or right button, gui_quit for a close
 *      request of the window;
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
 * Text is single bytes in ISO 8859-1 (Latin-1).
 *
 * Start-up failures print one line on standard output and end the program
 * with status 1; a normal end has status 0. Command-line arguments are
 * ignored.
 */
#ifndef GUI_H
#define GUI_H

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
 * held. The text is overwritten by the next key event: copy it to keep it. */
void gui_tecla(String tecla, int soltou);

/* Left (botao 0) or right (botao 1) mouse button at window pixel (x, y):
 * soltou 0 for a press and for every motion while the button is held
 * (left wins when both are), the click count for a release (2 completes
 * a double click). Other buttons and the wheel are not reported. */
void gui_mouse(int x, int y, int botao, int soltou);

/* Once per frame, after input and before drawing: advance the game by dt
 * seconds (whole milliseconds, 0 is possible, a stall gives one long dt).
 * Nothing drawn here is seen. */
void gui_tique(double dt);

/* Once per frame, onto a window just cleared to black: draw the whole
 * frame. Only what is drawn here is seen; later calls paint over earlier. */
void gui_desenhar();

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
 * byte. Every byte is a glyph (no line breaks); the background is left as
 * it was; text past the window's edge is cut off. */
void tela_texto(int x, int y, String txt, double r, double g, double b);

/* One character of the font, cell's top-left at (x, y); bytes 128 to 255
 * (negative chars) are the Latin-1 glyphs, 0 a dotted outline. */
void tela_letra(int x, int y, char c, double r, double g, double b);

/* ---- Sound --------------------------------------------------------------- */

/* Play a WAV file once, mixed over whatever sounds (8 at a time at most).
 * The file is loaded on the first call with this address and kept: pass
 * text that stays put, such as a literal. At most 20 sounds per run. A
 * file that cannot be loaded prints one line and plays nothing. */
void som_tocar(String arqwav);

/* ---- Ending ------------------------------------------------------------- */

/* End the program after the current frame (status 0). Called from gui_init
 * it opens the window and ends without running a frame. */
void gui_quit();

#endif
