import js from '@eslint/js'
import tseslint from 'typescript-eslint'
import vue from 'eslint-plugin-vue'

// Whether the page answers its own requests is the connection's affair.
const answeringIsTheConnections = {
  regex: '(^|/)realtime(/(index|localAnswering))?$',
  importNames: ['answersLocally'],
  message: 'Ask reachable about the wire and isDemoMode() about the rest.',
}

// A module found by a pattern is an import the tie check cannot read.
const globOfViews = {
  selector:
    'CallExpression[callee.object.type="MetaProperty"][callee.property.name=/^glob/] :matches(Literal[value=/(^|\\/)views(\\/|$)/], TemplateElement[value.raw=/(^|\\/)views(\\/|$)/])',
  message: 'Import each screen by name: a pattern of views/ hides what imports what.',
}

// The floor rule for a module loaded later: its name stays plain text so the
// guards can read where it leads.
const appSyntax = [
  {
    selector: 'ImportExpression[source.type!="Literal"], TSImportType[argument.literal.type!="Literal"]',
    message: 'Name a dynamically imported module by a plain string.',
  },
  {
    selector:
      'ImportExpression > Literal[value=/(^|\\/)views(\\/|$)/], TSImportType Literal[value=/(^|\\/)views(\\/|$)/]',
    message: 'app/ holds rules and state; only views/ builds screens.',
  },
  globOfViews,
]

export default [
  { ignores: ['dist/**', 'node_modules/**', 'test-results/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...vue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  // TypeScript already checks that every name exists.
  { files: ['**/*.vue', '**/*.ts'], rules: { 'no-undef': 'off' } },
  {
    rules: {
      'vue/multi-word-component-names': 'off',
      // Prettier lays out the templates. These rules' fixes rewrite its lines
      // (a tag it breaks before `>` to keep text flush against an element),
      // so `make format`, which fixes after prettier, would leave files that
      // prettier's check in `make test` rejects.
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      'vue/html-closing-bracket-newline': 'off',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    // Screens import rules and state, never the other way round.
    files: ['app/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            { regex: '(^|/)views(/|$)', message: 'app/ holds rules and state; only views/ builds screens.' },
            answeringIsTheConnections,
          ],
        },
      ],
      'no-restricted-syntax': ['error', ...appSyntax],
    },
  },
  {
    // A screen's busy mark and its lines are a screen action's, kept in one place.
    files: ['app/composers/**/*.ts'],
    ignores: ['**/*.test.ts'],
    rules: {
      'no-restricted-syntax': [
        'error',
        ...appSyntax,
        {
          selector: 'TryStatement[finalizer]',
          message:
            'A screen marks its work busy with screenAction or keyedAction (composers/shared/screenAction.ts).',
        },
      ],
    },
  },
  {
    files: ['views/**'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [answeringIsTheConnections] }],
      'no-restricted-syntax': ['error', globOfViews],
    },
  },
  {
    files: ['**/*.js', '**/*.mjs', 'e2e/**'],
    languageOptions: { globals: { process: 'readonly', console: 'readonly', URL: 'readonly' } },
  },
]
