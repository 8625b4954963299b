"""Debian's real web servers (nginx, Apache, Caddy) serving a folder the way a deployer sets
them up with the site's own configuration (the build's SITE-hosting folder), each started with a
configuration of the test's own (its own ServerRoot, logs and pid file in a private folder, never
the system's service), on free loopback ports, over HTTP and HTTPS with a throwaway certificate.
"""
import os
import shutil
import socket
import subprocess
import tempfile
import time

from .common import terminate

NGINX_MODULES = "/usr/lib/nginx/modules"
APACHE_MODULES = "/usr/lib/apache2/modules"


def free_port():
    """A loopback port nobody listens on now (the kernel's choice)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def certificate(folder):
    """A throwaway certificate for 127.0.0.1 (and its key), and its public key's SHA-256 in
    base64, which Chromium's --ignore-certificate-errors-spki-list takes."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    public = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"], check=True,
                            capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public,
                         check=True, capture_output=True).stdout
    spki = subprocess.run(["openssl", "dgst", "-sha256", "-binary"], input=der, check=True,
                          capture_output=True).stdout
    import base64
    return cert, key, base64.b64encode(spki).decode()


class Host:
    """One server of `root` (a folder of the test's), its site's configuration from `hosting`,
    listening on two free loopback ports: `http` and `https` (the base URLs, '/' at the end).
    A subclass writes its configuration (`configure`) and names its command (`command`)."""

    program = None
    name = None

    def __init__(self, root, hosting, subpath):
        self.folder = tempfile.mkdtemp(prefix="vermicor-%s-" % self.name)
        os.chmod(self.folder, 0o755)
        self.root, self.hosting, self.subpath = root, hosting, subpath
        self.cert, self.key, self.spki = certificate(self.folder)
        self.process = None
        for attempt in range(3):  # a free port may be taken meanwhile by another run
            self.ports = (free_port(), free_port())
            if self.start():
                break
        else:
            raise RuntimeError("%s did not start: %s" % (self.name, self.log()))
        self.http = "http://127.0.0.1:%d/%s" % (self.ports[0], subpath)
        self.https = "https://127.0.0.1:%d/%s" % (self.ports[1], subpath)

    def start(self):
        """Starts the server on its ports; whether it listens on both."""
        config = self.configure()
        with open(os.path.join(self.folder, "output.log"), "wb") as log:
            self.process = subprocess.Popen(self.command(config), stdout=log,
                                            stderr=subprocess.STDOUT, cwd=self.folder,
                                            env=self.environment())
        if self.wait_listening():
            return True
        self.stop()
        return False

    def stop(self):
        """Stops the server (a reload then finds nobody there); `start` starts it again."""
        if self.process:
            terminate(self.process)
            self.process = None

    def environment(self):
        return dict(os.environ, HOME=self.folder, XDG_DATA_HOME=self.folder,
                    XDG_CONFIG_HOME=self.folder)

    def wait_listening(self, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.process.poll() is not None:
                return False
            if all(self.listening(port) for port in self.ports):
                return True
            time.sleep(0.05)
        return False

    @staticmethod
    def listening(port):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            return True
        except OSError:
            return False

    def log(self):
        text = ""
        for name in sorted(os.listdir(self.folder)):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), errors="replace") as f:
                    text += f.read()
        return text

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(text)
        return path


class Nginx(Host):
    """nginx, with Debian's brotli modules loaded (and the site's nginx-brotli.conf) or not."""

    program = "nginx"

    def __init__(self, root, hosting, subpath, brotli):
        self.brotli = brotli
        self.name = "nginx-brotli" if brotli else "nginx"
        super().__init__(root, hosting, subpath)

    @staticmethod
    def has_brotli():
        return all(os.path.exists(os.path.join(NGINX_MODULES, "ngx_http_brotli_%s_module.so" % m))
                   for m in ("filter", "static"))

    def configure(self):
        load = "".join("load_module %s/ngx_http_brotli_%s_module.so;\n" % (NGINX_MODULES, m)
                       for m in ("filter", "static")) if self.brotli else ""
        includes = 'include "%s/nginx.conf";' % self.hosting
        if self.brotli:
            includes += ' include "%s/nginx-brotli.conf";' % self.hosting
        f = self.folder
        return self.write("nginx.conf", f"""{load}
daemon off;
worker_processes 1;
pid {f}/nginx.pid;
error_log {f}/error.log warn;
events {{ worker_connections 64; }}
http {{
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    # Debian's nginx.conf
    sendfile on;
    gzip on;
    access_log off;
    client_body_temp_path {f}/body;
    proxy_temp_path {f}/proxy;
    fastcgi_temp_path {f}/fastcgi;
    uwsgi_temp_path {f}/uwsgi;
    scgi_temp_path {f}/scgi;
    server {{
        listen 127.0.0.1:{self.ports[0]};
        listen 127.0.0.1:{self.ports[1]} ssl;
        ssl_certificate {self.cert};
        ssl_certificate_key {self.key};
        root "{self.root}";
        location /{self.subpath} {{ {includes} }}
    }}
}}
""")

    def command(self, config):
        return ["nginx", "-p", self.folder, "-e", os.path.join(self.folder, "error.log"),
                "-c", config]


class Apache(Host):
    """apache2 with Debian's default modules (what mods-enabled holds on a fresh install,
    mod_deflate among them), mod_rewrite and mod_headers as the site asks, mod_ssl, and the
    site's .htaccess allowed."""

    program = "apache2"
    name = "apache"

    def __init__(self, root, hosting, subpath, in_directory=False):
        """`in_directory`: the site's lines in its <Directory> of the server's configuration,
        its .htaccess not read (AllowOverride None, Debian's default)."""
        self.in_directory = in_directory
        super().__init__(root, hosting, subpath)
    DEFAULT = ("access_compat alias auth_basic authn_core authn_file authz_core authz_host "
               "authz_user autoindex deflate dir env filter mime mpm_event negotiation "
               "reqtimeout setenvif status").split()

    def configure(self):
        f = self.folder
        modules = self.DEFAULT + ["rewrite", "headers", "socache_shmcb", "ssl"]
        lines = []
        for module in modules:
            lines.append("Include /etc/apache2/mods-available/%s.load" % module)
            conf = "/etc/apache2/mods-available/%s.conf" % module
            if os.path.exists(conf) and module != "ssl":
                lines.append("Include " + conf)
        user = "User www-data\nGroup www-data\n" if os.geteuid() == 0 else ""
        loads = "\n".join(lines)
        site = ('<Directory "%s/%s">\n    Include "%s/htaccess"\n</Directory>'
                % (self.root, self.subpath, self.hosting) if self.in_directory else "")
        return self.write("apache2.conf", f"""ServerRoot {f}
ServerName 127.0.0.1
PidFile {f}/apache2.pid
Mutex file:{f} default
DefaultRuntimeDir {f}
ErrorLog {f}/error.log
LogLevel warn
{user}{loads}
Listen 127.0.0.1:{self.ports[0]}
Listen 127.0.0.1:{self.ports[1]}
# Debian's apache2.conf
AccessFileName .htaccess
<FilesMatch "^\\.ht">
    Require all denied
</FilesMatch>
<Directory />
    Options FollowSymLinks
    AllowOverride None
    Require all denied
</Directory>
DocumentRoot "{self.root}"
<Directory "{self.root}">
    Options Indexes FollowSymLinks
    AllowOverride {"None" if self.in_directory else "FileInfo"}
    Require all granted
</Directory>
{site}
<VirtualHost 127.0.0.1:{self.ports[1]}>
    SSLEngine on
    SSLCertificateFile {self.cert}
    SSLCertificateKeyFile {self.key}
</VirtualHost>
""")

    def command(self, config):
        return ["apache2", "-f", config, "-DFOREGROUND"]


class Caddy(Host):
    program = "caddy"
    name = "caddy"

    def configure(self):
        site = '    root * "%s"\n    import "%s/Caddyfile"' % (self.root, self.hosting)
        return self.write("Caddyfile", f"""{{
    admin off
    auto_https disable_redirects
    skip_install_trust
    storage file_system {self.folder}/storage
}}
http://127.0.0.1:{self.ports[0]} {{
{site}
}}
https://127.0.0.1:{self.ports[1]} {{
    tls {self.cert} {self.key}
{site}
}}
""")

    def command(self, config):
        return ["caddy", "run", "--config", config, "--adapter", "caddyfile"]
