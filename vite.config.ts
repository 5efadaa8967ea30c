import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

/** The shell's own module; every signed-in page draws inside it. */
const SHELL_MODULE = /web[\\/]foundation[\\/]shell[\\/]AppShell\.tsx$/;

/**
 * Has the page's head ask for the shell's code (and the code it imports) as it is parsed, so
 * a signed-in page does not wait for the entry to run before fetching it. The login, sign-up
 * and patients' pages never draw the shell and are left out, as the router decides. The asking
 * is a script file of its own, fetched beside the entry: the content policy runs no script
 * written into the page.
 */
function preloadShell(): Plugin {
  let outDir = 'dist';
  let preloader: { fileName: string; source: string } | undefined;
  return {
    name: 'veltrano-preload-shell',
    apply: 'build',
    configResolved(config) {
      outDir = path.resolve(config.root, config.build.outDir);
    },
    writeBundle() {
      if (!preloader) return;
      const file = path.join(outDir, preloader.fileName);
      mkdirSync(path.dirname(file), { recursive: true });
      writeFileSync(file, preloader.source);
    },
    transformIndexHtml: {
      order: 'post',
      handler(html, context) {
        const bundle = context.bundle;
        if (!bundle) return html;
        const chunks = Object.values(bundle).flatMap((item) =>
          item.type === 'chunk' ? [item] : [],
        );
        const shell = chunks.find(
          (chunk) => chunk.facadeModuleId && SHELL_MODULE.test(chunk.facadeModuleId),
        );
        if (!shell) throw new Error('The build has no chunk for the shell.');
        const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
        const reached = (from: string[]) => {
          const found = new Set<string>();
          const visit = (fileName: string) => {
            if (found.has(fileName)) return;
            found.add(fileName);
            for (const imported of byName.get(fileName)?.imports ?? []) visit(imported);
          };
          from.forEach(visit);
          return found;
        };
        // What the entry imports is in the head already.
        const entries = reached(chunks.filter((chunk) => chunk.isEntry).map((c) => c.fileName));
        const wanted = [...reached([shell.fileName])].filter((fileName) => !entries.has(fileName));
        const addresses = JSON.stringify(wanted.map((fileName) => `/${fileName}`));
        const source =
          `(function(){var p=location.pathname;` +
          `if(p==='/login'||p==='/signup'||p.indexOf('/book/')===0||p.indexOf('/consent/')===0)return;` +
          `${addresses}.forEach(function(h){var l=document.createElement('link');` +
          `l.rel='modulepreload';l.crossOrigin='';l.href=h;document.head.appendChild(l);});})();\n`;
        const hash = createHash('sha256').update(source).digest('hex').slice(0, 8);
        preloader = { fileName: `assets/preload-shell-${hash}.js`, source };
        const script = `<script async src="/${preloader.fileName}"></script>`;
        // Each page's own code, for the shell to fetch in the background: a page chosen
        // from the navigation then finds it in the cache.
        const shellCode = reached([shell.fileName]);
        const pageCode: Record<string, string[]> = {};
        for (const chunk of chunks.filter((c) => c.isDynamicEntry && c !== shell)) {
          const own = [...reached([chunk.fileName])].filter(
            (fileName) => !entries.has(fileName) && !shellCode.has(fileName),
          );
          for (const name of chunk.exports.filter((e) => /^[A-Z]/.test(e))) {
            pageCode[name] = own.map((fileName) => `/${fileName}`);
          }
        }
        const map = `<script type="application/json" id="page-code">${JSON.stringify(pageCode)}</script>`;
        return html.replace('</head>', `    ${script}\n    ${map}\n  </head>`);
      },
    },
  };
}

export default defineConfig({
  root: 'web',
  plugins: [react(), tailwindcss(), preloadShell()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    rolldownOptions: {
      output: {
        // React changes far less often than the pages: its own chunk stays cached across
        // releases. The icons, a few hundred bytes each, travel as one file rather than dozens.
        // The other libraries go with the pages that use them, so the login page does not
        // fetch the map or the spreadsheet reader.
        codeSplitting: {
          groups: [
            // Without React's server renderer, which only printing uses: it goes with the
            // print code instead of weighing on every first load.
            {
              name: 'react',
              test: /node_modules[\\/](react|react-dom|scheduler)[\\/](?!.*server)/,
            },
            { name: 'icons', test: /node_modules[\\/]lucide-react[\\/]/ },
          ],
        },
      },
    },
  },
});
