// imagem.cpp -- PNG read and write, and the comparison with references.
#include "imagem.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

namespace imagem {
namespace {

constexpr uint8_t DIFERE[3] = {255, 0, 0};  // a differing pixel in NAME.diff.png
constexpr const char* SUFIXO = ".png";
constexpr const char* SUFIXO_MASCARA = ".mascara.png";

// The name must be longer than the suffix, so a file called just ".png" does not count as a
// reference with an empty name.
bool termina_com(const std::string& s, const std::string& fim) {
    return s.size() > fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}

// A pixel left out of the comparison: black or transparent in the mask.
bool mascarado(const uint8_t* k) {
    // Only pure black counts: a mask pixel of (1,0,0) with some alpha is still compared.
    return k[3] == 0 || (k[0] == 0 && k[1] == 0 && k[2] == 0);
}

// A 16-bit PNG with no chunk saying its colour space (gAMA, sRGB, iCCP,
// cHRM): libpng's simple reader would take its values as linear light and
// convert them; they are read as they stand instead. Only the chunks'
// headers before the pixels are read.
bool dezesseis_sem_cor(const std::string& caminho) {
    std::FILE* f = std::fopen(caminho.c_str(), "rb");
    // On failure the answer is false, which leaves le_png on its ordinary 8-bit path.
    if (f == nullptr) return false;
    unsigned char b[8];
    bool dezesseis = false, cor = false;
    if (std::fread(b, 1, 8, f) == 8) {
        // Each turn reads a chunk's length and type, 4 bytes each. The limit of 1000 chunks bounds
        // the work on a file that has no IDAT.
        for (int i = 0; i < 1000 && std::fread(b, 1, 8, f) == 8; i++) {
            const long n = static_cast<long>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
            const std::string tipo(reinterpret_cast<const char*>(b + 4), 4);
            if (tipo == "IDAT" || n < 0) break;
            if (tipo == "gAMA" || tipo == "sRGB" || tipo == "iCCP" || tipo == "cHRM") cor = true;
            if (tipo == "IHDR") {
                unsigned char d[13];
                if (n != 13 || std::fread(d, 1, 13, f) != 13) break;
                // The header's data is width, height (4 bytes each), then the bit depth at byte 8.
                // The seek after it skips the chunk's 4-byte CRC.
                dezesseis = d[8] == 16;
                std::fseek(f, 4, SEEK_CUR);
                continue;
            }
            // Skips the chunk's data and its CRC, landing on the next chunk's length.
            if (std::fseek(f, n + 4, SEEK_CUR) != 0) break;
        }
    }
    std::fclose(f);
    return dezesseis && !cor;
}

}  // namespace

// The size from the IHDR chunk, which a PNG starts with after its
// signature: nothing else of the file is read.
bool tamanho_png(const std::string& caminho, int* w, int* h, std::string* porque) {
    static const unsigned char ASSINATURA[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 8 bytes of signature, 4 of chunk length, 4 of type, then width at 16 and height at 20.
    unsigned char b[24];
    std::FILE* f = std::fopen(caminho.c_str(), "rb");
    if (f == nullptr) {
        *porque = std::strerror(errno);
        return false;
    }
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    if (n != sizeof b || std::memcmp(b, ASSINATURA, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) {
        *porque = "not a PNG file";
        return false;
    }
    auto be32 = [&](int i) {
        return static_cast<uint32_t>(b[i]) << 24 | static_cast<uint32_t>(b[i + 1]) << 16 |
               static_cast<uint32_t>(b[i + 2]) << 8 | b[i + 3];
    };
    const uint32_t pw = be32(16), ph = be32(20);
    // PNG allows sizes from 1 to 2^31 - 1, which is also what fits the int results.
    if (pw == 0 || ph == 0 || pw > 0x7fffffff || ph > 0x7fffffff) {
        *porque = "not a PNG file: its size is " + std::to_string(pw) + "x" + std::to_string(ph);
        return false;
    }
    *w = static_cast<int>(pw);
    *h = static_cast<int>(ph);
    return true;
}

// With w_esperado 0 or less any size is taken. Otherwise the header is checked first, so a picture
// of the wrong size costs no decoding.
bool le_png(const std::string& caminho, Imagem* im, std::string* porque, int w_esperado, int h_esperado) {
    if (w_esperado > 0) {
        int w = 0, h = 0;
        if (!tamanho_png(caminho, &w, &h, porque)) return false;
        if (w != w_esperado || h != h_esperado) {
            // The size found is handed back even though the read fails: compara uses it to tell a
            // wrong size from an unreadable file.
            im->w = w;
            im->h = h;
            *porque = "it is " + std::to_string(w) + "x" + std::to_string(h);
            return false;
        }
    }
    png_image p;
    std::memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, caminho.c_str())) {
        *porque = p.message;
        return false;
    }
    im->w = static_cast<int>(p.width);
    im->h = static_cast<int>(p.height);
    // libpng has opened the file anew since the header was read, so the size is checked again
    // before the pixels are.
    if (w_esperado > 0 && (p.width != static_cast<png_uint_32>(w_esperado) ||
                           p.height != static_cast<png_uint_32>(h_esperado))) {
        *porque = "it is " + std::to_string(p.width) + "x" + std::to_string(p.height);
        png_image_free(&p);
        return false;
    }
    if (dezesseis_sem_cor(caminho)) {
        // Linear in, linear out: no conversion but alpha premultiplied,
        // undone here; each value to 8 bits by rounding.
        p.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
        // PNG_IMAGE_SIZE counts bytes, and each value here takes two.
        std::vector<uint16_t> v(PNG_IMAGE_SIZE(p) / 2);
        if (!png_image_finish_read(&p, nullptr, v.data(), 0, nullptr)) {
            *porque = p.message;
            png_image_free(&p);
            return false;
        }
        im->rgba.resize(v.size());
        for (size_t i = 0; i < v.size(); i += 4) {
            const uint32_t a = v[i + 3];
            for (size_t k = 0; k < 4; k++) {
                uint32_t c = v[i + k];
                // Divides colour by alpha, rounding: 16384 at alpha 32768 becomes 32768, then 128
                // in 8 bits. Alpha 0 gives 0 instead of a division by zero. The largest sum, 65535
                // * 65535 + 32767, still fits 32 bits, so the types must not shrink or the scale
                // grow.
                if (k < 3) c = a == 0 ? 0 : std::min<uint32_t>(65535, (c * 65535 + a / 2) / a);
                im->rgba[i + k] = static_cast<uint8_t>((c * 255 + 32767) / 65535);
            }
        }
        return true;
    }
    p.format = PNG_FORMAT_RGBA;
    im->rgba.assign(PNG_IMAGE_SIZE(p), 0);
    if (!png_image_finish_read(&p, nullptr, im->rgba.data(), 0, nullptr)) {
        *porque = p.message;
        png_image_free(&p);
        return false;
    }
    return true;
}

// Writes RGB and drops alpha; im.rgba must hold w * h * 4 bytes.
bool escreve_png(const std::string& caminho, const Imagem& im, std::string* porque) {
    std::vector<uint8_t> rgb(static_cast<size_t>(im.w) * im.h * 3);
    for (size_t i = 0, n = static_cast<size_t>(im.w) * im.h; i < n; i++) std::memcpy(&rgb[i * 3], &im.rgba[i * 4], 3);
    png_image p;
    std::memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    p.width = static_cast<png_uint_32>(im.w);
    p.height = static_cast<png_uint_32>(im.h);
    p.format = PNG_FORMAT_RGB;
    // A new file beside it, renamed over it when whole: never written
    // through a link already at its name, never left half written.
    const size_t barra = caminho.rfind('/');
    // The temporary file goes in the same folder because rename cannot cross file systems:
    // "out/a.png" is first written as "out/.a.png." plus six characters chosen by mkstemp.
    std::string novo = barra == std::string::npos ? "." : caminho.substr(0, barra);
    novo += "/." + caminho.substr(barra == std::string::npos ? 0 : barra + 1) + ".XXXXXX";
    const int fd = mkstemp(&novo[0]);
    // mkstemp creates the file readable by its owner alone, hence the fchmod. If fchmod or fdopen
    // fails, f is null while fd is still open, and the branch below closes and removes it.
    std::FILE* f = fd >= 0 && fchmod(fd, 0644) == 0 ? fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        *porque = std::strerror(errno);
        if (fd >= 0) {
            close(fd);
            unlink(novo.c_str());
        }
        return false;
    }
    const bool escrito = png_image_write_to_stdio(&p, f, 0, rgb.data(), 0, nullptr) != 0;
    // Flushed before the close so that a full disk shows up here, while errno still tells the
    // cause.
    const bool erro_f = std::ferror(f) != 0 || std::fflush(f) != 0;
    const int causa = errno;
    const bool fechado = std::fclose(f) == 0;
    // The rename comes last and only if every step before it worked; on failure whatever stood at
    // caminho is left as it was.
    if (escrito && !erro_f && fechado && rename(novo.c_str(), caminho.c_str()) == 0)
        return true;
    *porque = !escrito && !erro_f ? std::string(p.message) : std::strerror(causa != 0 ? causa : errno != 0 ? errno : EIO);
    unlink(novo.c_str());
    return false;
}

// Returns true only if every name matches its reference and the reference folder holds no
// leftovers. A failure is reported and the loop goes on, so one run lists all the differences.
bool compara(const Comparacao& c, const std::vector<std::string>& nomes) {
    Imagem geral;
    std::string porque;
    bool tudo = true;
    std::set<std::string> vistos;
    for (const std::string& nome : nomes) {
        // A name shot twice is compared once. It enters vistos before any check, so a shot that
        // fails here is not reported again below as a reference without a shot.
        if (!vistos.insert(nome).second) continue;
        const std::string ref = c.esperado + "/" + nome + SUFIXO, quadro = c.saida + "/" + nome + SUFIXO,
                          dif = c.saida + "/" + nome + ".diff.png";
        // A differences picture from an earlier run goes first, or it would remain beside a frame
        // that now matches.
        std::remove(dif.c_str());
        Imagem a, b, m;
        if (!le_png(quadro, &a, &porque)) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", nome.c_str(), quadro.c_str(), porque.c_str());
            tudo = false;
            continue;
        }
        std::error_code ec;
        if (!std::filesystem::exists(ref, ec)) {
            std::fprintf(stderr, "%s: DIFFERS: no reference %s; the frame is %s\n", nome.c_str(), ref.c_str(),
                         quadro.c_str());
            tudo = false;
            continue;
        }
        // The reference's size from its header: a wrong one is not decoded.
        if (!le_png(ref, &b, &porque, a.w, a.h)) {
            if (b.w != 0 && (b.w != a.w || b.h != a.h))
                std::fprintf(stderr, "%s: DIFFERS: the frame is %dx%d, the reference %s %dx%d\n", nome.c_str(), a.w,
                             a.h, ref.c_str(), b.w, b.h);
            else
                std::fprintf(stderr, "%s: DIFFERS: cannot read the reference %s: %s\n", nome.c_str(), ref.c_str(),
                             porque.c_str());
            tudo = false;
            continue;
        }
        const std::string propria = c.esperado + "/" + nome + SUFIXO_MASCARA;
        // A mask of the frame's own takes the place of the general one; the two are not combined.
        // With neither, m.w stays 0 and all pixels are compared.
        const std::string mascara = std::filesystem::exists(propria, ec) ? propria : c.mascara;
        if (!mascara.empty() && !le_png(mascara, &m, &porque, a.w, a.h)) {
            std::fprintf(stderr, "%s: cannot use the mask %s: %s, the frame %dx%d\n", nome.c_str(), mascara.c_str(),
                         porque.c_str(), a.w, a.h);
            tudo = false;
            continue;
        }
        // The differences picture starts as a copy of the frame and is recoloured pixel by pixel:
        // red where it differs, dark grey where it matches, bluish where masked.
        Imagem d = a;
        long diferentes = 0;
        int pior = 0, px = 0, py = 0;
        for (int y = 0; y < a.h; y++)
            for (int x = 0; x < a.w; x++) {
                uint8_t* o = d.px(x, y);
                if (m.w != 0 && mascarado(m.px(x, y))) {
                    // Masked pixels are darkened and tinted: (200,100,40) becomes (50,25,106).
                    // They count neither as different nor towards the largest difference.
                    o[0] = o[0] / 4, o[1] = o[1] / 4, o[2] = static_cast<uint8_t>(96 + o[2] / 4);
                    continue;
                }
                int dd = 0;
                // A pixel's difference is that of its worst channel, alpha left out: (10,20,30)
                // against (12,20,25) gives 5, which passes with a tolerance of 5 and fails with 4.
                for (int k = 0; k < 3; k++) dd = std::max(dd, std::abs(a.px(x, y)[k] - b.px(x, y)[k]));
                // Kept even within the tolerance. The strict comparison makes the reported place
                // the first pixel, row by row, with the largest difference.
                if (dd > pior) pior = dd, px = x, py = y;
                if (dd > c.tolerancia) {
                    diferentes++;
                    std::memcpy(o, DIFERE, 3);
                } else {
                    // Dividing by 12 gives a quarter of the average, so the red stands out:
                    // (200,100,60) becomes a grey of 30.
                    const uint8_t cinza = static_cast<uint8_t>((o[0] + o[1] + o[2]) / 12);
                    o[0] = o[1] = o[2] = cinza;
                }
            }
        if (diferentes == 0) {
            std::printf("%s: matches %s\n", nome.c_str(), ref.c_str());
            continue;
        }
        tudo = false;
        // Failing to write this picture is just reported, as the comparison has already failed.
        if (!escreve_png(dif, d, &porque))
            std::fprintf(stderr, "gui-captura: cannot write %s: %s\n", dif.c_str(), porque.c_str());
        std::fprintf(stderr,
                     "%s: DIFFERS from %s: %ld pixels by more than %d (largest %d, at %d,%d); "
                     "frame %s, differences in %s\n",
                     nome.c_str(), ref.c_str(), diferentes, c.tolerancia, pior, px, py, quadro.c_str(), dif.c_str());
    }
    // A reference no shot made means a shot has gone from the timeline.
    std::error_code ec;
    std::vector<std::string> sobras;
    // If the folder cannot be opened, ec is set and the loop has nothing to go through; the test
    // of ec after it turns that into a failure.
    for (const auto& e : std::filesystem::directory_iterator(c.esperado, ec)) {
        const std::string n = e.path().filename().string();
        // Mask names end in ".png" too, so they must be left out or each would be taken for a
        // reference without a shot.
        if (!termina_com(n, SUFIXO) || termina_com(n, SUFIXO_MASCARA)) continue;
        if (!vistos.count(n.substr(0, n.size() - std::strlen(SUFIXO)))) sobras.push_back(n);
    }
    // A folder is listed in no fixed order; sorting keeps the messages the same from run to run.
    std::sort(sobras.begin(), sobras.end());
    for (const std::string& n : sobras) {
        std::fprintf(stderr, "%s: DIFFERS: the reference %s/%s was made by no shot of the timeline\n",
                     n.substr(0, n.size() - 4).c_str(), c.esperado.c_str(), n.c_str());
        tudo = false;
    }
    if (ec) {
        std::fprintf(stderr, "gui-captura: cannot read the reference folder %s: %s\n", c.esperado.c_str(),
                     ec.message().c_str());
        tudo = false;
    }
    return tudo;
}

}  // namespace imagem
