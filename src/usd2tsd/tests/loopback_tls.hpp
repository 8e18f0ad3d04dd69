/*
 * Answers each TLS connection that completes its handshake and sends data with one fixed reply, on
 * a background thread that takes the connections one at a time. The constructor prepares the key,
 * the certificate and the TLS context, then the listening socket, and starts the thread last, so
 * accept_loop finds them all ready. While the thread runs, the counters are the state it changes
 * and a test reads. Destruction closes the listener to end the loop and then joins the thread.
 */
#pragma once

// An HTTPS server on 127.0.0.1 with a certificate it signs itself, made in
// memory for 127.0.0.1: a client that verifies its peer must refuse it.
// It counts the handshakes it is offered and the requests that get through.

#include "loopback_socket.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace usd2tsd::testing {

class LoopbackTlsServer {
public:
    LoopbackTlsServer() : key_(EVP_EC_gen("P-256"), EVP_PKEY_free), certificate_(X509_new(), X509_free) {
        if (!key_ || !certificate_) throw std::runtime_error("cannot make the test certificate");
        sign_certificate();
        context_.reset(SSL_CTX_new(TLS_server_method()));
        // The certificate goes in first: OpenSSL then refuses a private key that does not match
        // it, and the constructor throws.
        if (!context_ || SSL_CTX_use_certificate(context_.get(), certificate_.get()) != 1 ||
            SSL_CTX_use_PrivateKey(context_.get(), key_.get()) != 1)
            throw std::runtime_error("cannot set up the test TLS server");
        const auto listener = listen_on_loopback(16);
        listener_ = listener.fd;
        port_ = listener.port;
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    // Shutting the listener down makes a blocked accept fail, which ends accept_loop. The join
    // comes before the members are destroyed, because the thread uses the context and the counters
    // until it returns.
    ~LoopbackTlsServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
    }

    std::string url(const std::string& target) const { return fmt::format("https://127.0.0.1:{}{}", port_, target); }
    int handshakes() const { return handshakes_; }
    int requests() const { return requests_; }

private:
    void sign_certificate() {
        X509* x = certificate_.get();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // extension added below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour before now to an hour after, so the dates give a client no reason to
        // refuse it.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key_.get());
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(x, name);
        // The name matches, so only the missing trust can fail the check.
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1");
        // The certificate takes a copy, so the extension is still owned here and is freed next.
        X509_add_ext(x, san, -1);
        X509_EXTENSION_free(san);
        // Signing comes last because the signature covers every field set above.
        X509_sign(x, key_.get(), EVP_sha256());
    }

    void accept_loop() {
        while (true) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::unique_ptr<SSL, void (*)(SSL*)> tls(SSL_new(context_.get()), SSL_free);
            SSL_set_fd(tls.get(), client);
            // Counted before the handshake runs, so a client that refuses the certificate still
            // shows up here while requests_ stays unchanged.
            ++handshakes_;
            if (SSL_accept(tls.get()) == 1) {
                char buffer[4096];
                // One successful read counts as one request. The bytes are not parsed, so every
                // target gets the same reply.
                if (SSL_read(tls.get(), buffer, sizeof buffer) > 0) {
                    ++requests_;
                    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\npixels";
                    SSL_write(tls.get(), reply.data(), static_cast<int>(reply.size()));
                }
                SSL_shutdown(tls.get());
            }
            // A failed handshake leaves entries in this thread's OpenSSL error queue; they are
            // dropped so that they cannot colour the next connection's results.
            ERR_clear_error();
            ::close(client);
        }
    }

    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
    std::unique_ptr<X509, void (*)(X509*)> certificate_;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context_{nullptr, SSL_CTX_free};
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::atomic<int> handshakes_{0};
    std::atomic<int> requests_{0};
};

}  // namespace usd2tsd::testing
