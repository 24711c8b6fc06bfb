// Runs axe-core on pages of the result browser in headless Chromium and prints its findings.
// Usage: node check_pages.js CHROMIUM REPORT_JSON NAME=URL@WIDTH...
// Exits 1 when a page has a finding of serious or critical impact (or does not load).
'use strict';
const fs = require('fs');
const { chromium } = require('playwright-core');

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

async function check(browser, name, url, width) {
    // The pages may forbid scripts of their own; axe is the test's, so it is let in.
    const context = await browser.newContext({ viewport: { width, height: 900 }, bypassCSP: true });
    try {
        const page = await context.newPage();
        const response = await page.goto(url, { timeout: 30000 });
        if (!response || response.status() !== 200) throw new Error(`${name}: status ${response && response.status()}`);
        await page.evaluate(axeSource);
        const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
        return result.violations.map(v => ({ id: v.id, impact: v.impact, nodes: v.nodes.length, help: v.help }));
    } finally {
        await context.close();
    }
}

async function main() {
    const [executablePath, reportPath, ...pages] = process.argv.slice(2);
    const browser = await chromium.launch({
        executablePath,
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
               '--disable-sync', '--no-first-run'],
    });
    const report = {};
    let serious = 0;
    try {
        for (const entry of pages) {
            const [, name, url, width] = entry.match(/^([^=]+)=(.*)@(\d+)$/);
            const findings = await check(browser, name, url, Number(width));
            report[name] = { url, width: Number(width), findings };
            const bad = findings.filter(f => f.impact === 'serious' || f.impact === 'critical');
            serious += bad.length;
            console.log(`${name} (${width} px): ${findings.length} findings, ${bad.length} serious or critical` +
                        findings.map(f => `\n  ${f.impact} ${f.id} (${f.nodes} elements): ${f.help}`).join(''));
        }
    } finally {
        await browser.close();
    }
    fs.writeFileSync(reportPath, JSON.stringify(report, null, 2) + '\n');
    return serious === 0 ? 0 : 1;
}

main().then(code => process.exit(code), error => { console.error(error); process.exit(1); });
